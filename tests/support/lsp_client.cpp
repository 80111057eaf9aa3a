/*
 * Drives a language server as a child process: start_lsp forks it with its standard input and
 * output on pipes and its standard error on an unlinked temporary file. send_message writes framed
 * JSON. receive takes Content-Length frames out of the client's unread buffer and reads more only
 * when no whole message is there yet. Every wait is bounded by lsp_patience, and failures are
 * reported through gtest rather than thrown, so a test can go on checking what it got.
 * wait_for_end reaps the server and checks that its output was all taken; errors_of then reads its
 * standard error back.
 */
#include "support/lsp_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/tool_runner.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char LENGTH_HEADER[] = "Content-Length: ";

// The milliseconds left until deadline, at least 0, for poll.
int left_until(Clock::time_point deadline)
{
    // The result is clamped at 0, so a deadline that has passed polls without waiting; a negative
    // timeout would make poll wait forever.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads what the server has written, waiting until deadline for it; false
// at the end of its output or when none came in time (timed_out).
bool read_more(LspClient& client, Clock::time_point deadline, bool* timed_out)
{
    *timed_out = false;
    pollfd ready = {client.from_server, POLLIN, 0};
    int count = 0;
    // poll is retried when a signal interrupts it. The deadline stays fixed, so retries do not
    // lengthen the wait.
    do
        count = poll(&ready, 1, left_until(deadline));
    while (count < 0 && errno == EINTR);
    if (count == 0) {
        *timed_out = true;
        return false;
    }
    char buffer[65536];
    ssize_t n = 0;
    do
        n = read(client.from_server, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    // Zero is end of file: the server's standard output was closed.
    if (n <= 0)
        return false;
    // Bytes are appended raw. Framing is left to receive, since one read may hold several messages
    // or only part of one.
    client.unread.append(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

LspClient::~LspClient()
{
    // Only a server that has not yet been reaped (status unset) is killed, and it is then waited
    // for so that no zombie remains.
    if (pid > 0 && !status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : {to_server, from_server, errors})
        if (fd >= 0)
            close(fd);
}

std::chrono::milliseconds lsp_patience()
{
    // Wine takes seconds to start a program.
    return std::chrono::milliseconds(tool_is_windows() ? 60000 : 10000);
}

void start_lsp(LspClient& client, const std::vector<std::string>& args)
{
    int in[2];
    int out[2];
    // O_CLOEXEC keeps these descriptors out of the executed program. The copies that dup2 places
    // on 0, 1 and 2 do not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the server's pipes");
    std::string pattern = (fs::temp_directory_path() / "venoskal-lsp-errors-XXXXXX").string();
    // The file is unlinked at once: the open descriptor keeps it readable for errors_of, and no
    // name is left behind.
    int errors = mkostemp(pattern.data(), O_CLOEXEC);
    if (errors < 0 || unlink(pattern.c_str()) != 0)
        throw std::runtime_error("cannot make a file for the server's standard error");

    // make_command may give several words, such as a Wine command before the binary, and args
    // follow them.
    std::vector<std::string> words = make_command();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child restores the default SIGPIPE action, because an ignored signal stays ignored
        // across exec.
        signal(SIGPIPE, SIG_DFL);
        if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(errors, 2) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes the child's ends, so that once the server ends, the output pipe reaches
    // end of file.
    close(in[0]);
    close(out[1]);
    client.pid = pid;
    client.to_server = in[1];
    client.from_server = out[0];
    client.errors = errors;
    // Written with a time limit: a server that stops reading fails the test.
    fcntl(client.to_server, F_SETFL, fcntl(client.to_server, F_GETFL) | O_NONBLOCK);
}

std::string framed(const std::string& body)
{
    // The length counts bytes of the body: "{}" gives "Content-Length: 2\r\n\r\n{}".
    return LENGTH_HEADER + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void send_bytes(LspClient& client, const std::string& bytes)
{
    // A server that has ended makes the write fail, rather than end the test
    // with SIGPIPE.
    struct sigaction ignore = {};
    struct sigaction kept = {};
    ignore.sa_handler = SIG_IGN;
    // SIGPIPE is ignored only while these writes run, and the previous action is restored
    // afterwards.
    sigaction(SIGPIPE, &ignore, &kept);
    // One deadline covers the whole send, not each write.
    Clock::time_point deadline = Clock::now() + lsp_patience();
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(client.to_server, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Because the write end is non-blocking, EAGAIN means the pipe is full; only then does the
        // loop wait with poll for room.
        if (n < 0 && errno != EAGAIN) {
            ADD_FAILURE() << "the server no longer reads its input (" << std::strerror(errno) << ")";
            break;
        }
        pollfd ready = {client.to_server, POLLOUT, 0};
        // Only a zero from poll, meaning the deadline passed, ends the send here.
        if (poll(&ready, 1, left_until(deadline)) == 0) {
            ADD_FAILURE() << "the server did not read its input in time";
            break;
        }
    }
    sigaction(SIGPIPE, &kept, nullptr);
}

void send_message(LspClient& client, const json& message)
{
    send_bytes(client, framed(message.dump()));
}

json request(const json& id, const std::string& method, const json& params)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

json notification(const std::string& method, const json& params)
{
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

std::optional<json> receive(LspClient& client)
{
    Clock::time_point deadline = Clock::now() + lsp_patience();
    for (;;) {
        // Each turn parses a message if a full header and body are buffered; otherwise it reads
        // more and tries again.
        std::size_t header_end = client.unread.find("\r\n\r\n");
        if (header_end != std::string::npos) {
            std::string header = client.unread.substr(0, header_end);
            // Everything after the prefix must be digits, so a second header line such as
            // Content-Type fails the check as not exactly framed.
            std::string digits = header.substr(std::min(header.size(), sizeof LENGTH_HEADER - 1));
            if (header.compare(0, sizeof LENGTH_HEADER - 1, LENGTH_HEADER) != 0 || digits.empty() ||
                digits.find_first_not_of("0123456789") != std::string::npos) {
                ADD_FAILURE() << "not a message's header from the server:\n" << hex_dump(header);
                return std::nullopt;
            }
            std::size_t length = std::stoul(digits);
            std::size_t start = header_end + 4;
            // header_end + 4 is at most unread.size(), since the blank line was found there, so
            // the subtraction cannot wrap.
            if (client.unread.size() - start >= length) {
                std::string body = client.unread.substr(start, length);
                // Only the message just taken is erased; bytes of a following message stay in
                // unread for the next call.
                client.unread.erase(0, start + length);
                // The body is parsed without exceptions; a discarded value marks text that is not
                // JSON.
                json message = json::parse(body, nullptr, false);
                if (message.is_discarded()) {
                    ADD_FAILURE() << "a message from the server that is not JSON:\n" << hex_dump(body);
                    return std::nullopt;
                }
                return message;
            }
        }
        bool timed_out = false;
        if (!read_more(client, deadline, &timed_out)) {
            ADD_FAILURE() << (timed_out ? "no answer from the server in time" : "the server's output ended")
                          << "; unread:\n"
                          << hex_dump(client.unread);
            return std::nullopt;
        }
    }
}

std::optional<json> receive_past_diagnostics(LspClient& client)
{
    for (;;) {
        std::optional<json> message = receive(client);
        // value gives "" for messages with no method, such as answers, so those are returned. A
        // failed receive also returns at once.
        if (!message || message->value("method", "") != "textDocument/publishDiagnostics")
            return message;
    }
}

json error_answer(const json& id, int code)
{
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}}}};
}

void expect_answer(const std::optional<json>& answer, const json& expected)
{
    if (!answer) {
        ADD_FAILURE() << "no answer where " << expected.dump() << " was expected";
        return;
    }
    // The answer is copied, so the message can be removed before comparing without touching the
    // caller's value.
    json compared = *answer;
    const auto error = compared.find("error");
    // For the message, only its presence and its being a string are checked, which matches
    // error_answer building just the code.
    if (error != compared.end() && error->is_object() && error->contains("message")) {
        EXPECT_TRUE((*error)["message"].is_string()) << answer->dump();
        error->erase("message");
    }
    EXPECT_EQ(compared, expected) << "the whole answer: " << answer->dump();
}

void close_input(LspClient& client)
{
    if (client.to_server >= 0)
        close(client.to_server);
    client.to_server = -1;
}

int wait_for_end(LspClient& client)
{
    Clock::time_point deadline = Clock::now() + lsp_patience();
    int wait_status = 0;
    for (;;) {
        // WNOHANG with a 5 ms sleep lets the loop check its deadline between checks.
        pid_t ended = waitpid(client.pid, &wait_status, WNOHANG);
        if (ended == client.pid)
            break;
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the server did not end in time";
            kill(client.pid, SIGKILL);
            waitpid(client.pid, &wait_status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exit codes are kept; a signal gives -1, and the test fails just below.
    client.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    if (WIFSIGNALED(wait_status))
        ADD_FAILURE() << "the server ended on signal " << WTERMSIG(wait_status);
    // Whatever it wrote and was not taken.
    bool timed_out = false;
    // Reads whatever is left until end of file. A time-out means the pipe never reached its end
    // after the server ended.
    while (read_more(client, Clock::now() + lsp_patience(), &timed_out)) {
    }
    EXPECT_FALSE(timed_out) << "the server's output stayed open after it ended";
    EXPECT_EQ(client.unread, "") << "the server wrote more than was read";
    return *client.status;
}

std::string errors_of(LspClient& client)
{
    std::string text;
    // The child's writes moved the shared file offset, so the file is rewound before being read
    // from its start.
    if (lseek(client.errors, 0, SEEK_SET) != 0)
        throw std::runtime_error("cannot read the server's standard error");
    char buffer[65536];
    for (ssize_t n; (n = read(client.errors, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return tool_is_windows() ? from_windows_text(text) : text;
}

std::optional<json> initialize(LspClient& client, const json& capabilities)
{
    // initialize always uses id 1, with a null processId.
    send_message(client, request(1, "initialize", {{"processId", nullptr}, {"capabilities", capabilities}}));
    return receive(client);
}
