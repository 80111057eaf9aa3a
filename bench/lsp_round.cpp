// The benchmark's client of venoskal-make --lsp: opens a draft, then changes
// one character of its middle line again and again, and times each change
// from the didChange written to the last byte of its publishDiagnostics
// read. Prints, one figure a line: the milliseconds from didOpen to its
// diagnostics; the median, least and most of the changes', and the
// processor time the server took for each; the diagnostics of the last; and
// the server's peak resident memory in KiB.
// Usage: venoskal_lsp_round SERVER DRAFT CHANGES
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

const char URI[] = "file:///bench/kolvane.txt";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "venoskal_lsp_round: %s\n", what.c_str());
    std::exit(1);
}

struct Server {
    pid_t pid;
    int to;
    int from;
    std::string unread;
};

Server start(const char* binary)
{
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        fail("no pipes");
    pid_t pid = fork();
    if (pid < 0)
        fail("no fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl(binary, binary, "--lsp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    return Server{pid, in[1], out[0], std::string()};
}

void send(Server& server, const json& message)
{
    std::string body = message.dump();
    std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(server.to, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("the server does not read");
        done += static_cast<std::size_t>(n);
    }
}

// The next message's body, whole.
std::string receive(Server& server)
{
    for (;;) {
        std::size_t header_end = server.unread.find("\r\n\r\n");
        if (header_end != std::string::npos) {
            std::size_t length = std::stoul(server.unread.substr(std::strlen("Content-Length: "), header_end));
            std::size_t start = header_end + 4;
            if (server.unread.size() - start >= length) {
                std::string body = server.unread.substr(start, length);
                server.unread.erase(0, start + length);
                return body;
            }
        }
        char buffer[1 << 16];
        ssize_t n = read(server.from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("the server's output ended");
        server.unread.append(buffer, static_cast<std::size_t>(n));
    }
}

// Waits for the diagnostics of the version; returns how many there are.
std::size_t diagnostics_of(Server& server, int version, Clock::time_point* read_at)
{
    for (;;) {
        std::string body = receive(server);
        *read_at = Clock::now();
        json message = json::parse(body);
        if (message.value("method", "") != "textDocument/publishDiagnostics")
            continue;
        if (message["params"].value("version", -1) != version)
            fail("diagnostics of version " + std::to_string(message["params"].value("version", -1)) + ", not " +
                 std::to_string(version));
        return message["params"]["diagnostics"].size();
    }
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The processor time the server has taken, in ms (the kernel's count in ns).
double cpu_ms(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    schedstat >> ns;
    return ns / 1e6;
}

// The server's peak resident memory, in KiB.
long peak_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The UTF-16 units of the UTF-8 text.
std::size_t utf16_units(const std::string& text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
        fail("usage: venoskal_lsp_round SERVER DRAFT CHANGES");
    signal(SIGPIPE, SIG_IGN);
    std::ifstream file(argv[2], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int changes = std::atoi(argv[3]);

    // The middle line, and in it the last letter or digit before its end:
    // the character changed, to another and back.
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size())
            starts.push_back(i + 1);
    std::size_t line = starts.size() / 2;
    std::size_t end = text.find('\n', starts[line]);
    std::string middle = text.substr(starts[line], (end == std::string::npos ? text.size() : end) - starts[line]);
    std::size_t at = middle.size();
    while (at > 0 && !std::isalnum(static_cast<unsigned char>(middle[at - 1])))
        --at;
    if (at == 0)
        fail("no letter to change in line " + std::to_string(line + 1));
    --at;
    std::size_t character = utf16_units(middle.substr(0, at));
    const std::string kept(1, middle[at]);
    const std::string other = middle[at] == 'x' ? "y" : "x";

    Server server = start(argv[1]);
    send(server, {{"jsonrpc", "2.0"},
                  {"id", 1},
                  {"method", "initialize"},
                  {"params", {{"processId", nullptr}, {"capabilities", json::object()}}}});
    receive(server);
    send(server, {{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    Clock::time_point sent = Clock::now();
    send(server, {{"jsonrpc", "2.0"},
                  {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", URI}, {"languageId", "kolvane"}, {"version", 1}, {"text", text}}}}}});
    Clock::time_point read_at;
    std::size_t count = diagnostics_of(server, 1, &read_at);
    double open_ms = milliseconds(read_at - sent);

    std::vector<double> times;
    double cpu_before = cpu_ms(server.pid);
    for (int version = 2; version < 2 + changes; ++version) {
        json range = {{"start", {{"line", line}, {"character", character}}},
                      {"end", {{"line", line}, {"character", character + 1}}}};
        json change = {{"jsonrpc", "2.0"},
                       {"method", "textDocument/didChange"},
                       {"params",
                        {{"textDocument", {{"uri", URI}, {"version", version}}},
                         {"contentChanges", {{{"range", range}, {"text", version % 2 == 0 ? other : kept}}}}}}};
        sent = Clock::now();
        send(server, change);
        count = diagnostics_of(server, version, &read_at);
        times.push_back(milliseconds(read_at - sent));
    }
    double cpu_each = changes > 0 ? (cpu_ms(server.pid) - cpu_before) / changes : 0;
    long peak = peak_kib(server.pid);
    send(server, {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}, {"params", nullptr}});
    receive(server);
    send(server, {{"jsonrpc", "2.0"}, {"method", "exit"}, {"params", nullptr}});
    close(server.to);
    int status = 0;
    waitpid(server.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the server did not end with status 0");

    std::sort(times.begin(), times.end());
    std::printf("open_ms %.2f\n", open_ms);
    if (!times.empty())
        std::printf("change_ms %.2f %.2f %.2f\nchange_cpu_ms %.2f\n", times[times.size() / 2], times.front(),
                    times.back(), cpu_each);
    std::printf("diagnostics %zu\npeak_kib %ld\n", count, peak);
    return 0;
}
