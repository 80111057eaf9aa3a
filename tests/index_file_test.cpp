// kolvane.idx is replaced whole or not at all, through the real binary: a
// run that fails, or is killed, leaves the old index as it was; a link named
// kolvane.idx is replaced, never written through; the new index lets no one
// do what the old one did not; a dictionary that changed while it was read
// is not indexed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "support/dictionary.h"
#include "support/files.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string OLD_INDEX = "OLD";

// One line of row え (66): rows 1 to 65 and 67 to 69 are reported empty.
const std::string DICTIONARY = entry(":え;/x/");
const std::string WARNINGS = empty_rows(1, 66) + empty_rows(67, 70);

std::string expected_index()
{
    return index_for_sizes(sizes_of({{66, 9}}));
}

const std::vector<std::string> DICTIONARY_AND_INDEX = {"kolvane.dic", "kolvane.idx"};

mode_t current_umask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Runs a shell command (as root, in the test) and fails the test if it fails.
void shell(const std::string& command)
{
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The words that run the tool as user 1000 with the given groups.
std::vector<std::string> as_user_1000(const std::string& groups)
{
    return {"setpriv", "--reuid=1000", "--regid=1000", groups};
}

// What a successful run leaves beside the dictionary: the new index under
// the name, whatever stood there, and the dictionary as it was.
struct Standing {
    const char* name;
    std::function<void(const fs::path&)> prepare;
};

void expect_replaced(const Standing& c)
{
    SCOPED_TRACE(c.name);
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.prepare = c.prepare;
    std::string dictionary_after;
    run.inspect = [&](const fs::path& dir) { dictionary_after = read_file(dir / "kolvane.dic"); };
    ToolResult result = run_tool(run);
    EXPECT_BYTES(WARNINGS + confirmation(), result.output);
    EXPECT_EQ(result.status, 71);
    EXPECT_BYTES(expected_index(), result.index.value_or("(not a regular file)"));
    EXPECT_BYTES(DICTIONARY, dictionary_after);
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}

// Who may do what with a file: for each of a few users and groups, "r" and
// "w" as the system grants them (root, who may do all, is left out).
using Grants = std::map<std::string, std::string>;

Grants grants_of(const fs::path& file)
{
    static const char* const who[] = {"1000:1000", "65534:0", "65534:1000", "65534:65534"};
    Grants grants;
    for (const char* ids : who) {
        std::string id(ids);
        std::string command = "setpriv --reuid=" + id.substr(0, id.find(':')) + " --regid=" +
                              id.substr(id.find(':') + 1) + " --clear-groups sh -c 'test -r \"$0\" && printf r; " +
                              "test -w \"$0\" && printf w; true' '" + file.string() + "'";
        std::FILE* out = popen(command.c_str(), "r");
        std::string may;
        for (int c; out != nullptr && (c = std::fgetc(out)) != EOF;)
            may += static_cast<char>(c);
        if (out == nullptr || pclose(out) != 0)
            ADD_FAILURE() << "cannot probe: " << command;
        grants[id] = may;
    }
    return grants;
}

// Fails for each user or group that may do more with after than with before.
void expect_no_wider(const Grants& before, const Grants& after)
{
    for (const auto& [who, may] : after)
        for (char c : may)
            EXPECT_NE(before.at(who).find(c), std::string::npos)
                << who << " may now " << c << " (before: \"" << before.at(who) << "\")";
}

// The access ACL of a file as the system stores it; empty: none.
std::string acl_of(const fs::path& file)
{
    char bytes[4096];
    ssize_t n = getxattr(file.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

// Owner, group, permission bits and ACL of a file, and who may do what.
struct Access {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::string acl;
    Grants grants;
};

Access access_of(const fs::path& file)
{
    Access a;
    struct stat st;
    if (lstat(file.c_str(), &st) != 0) {
        ADD_FAILURE() << "no " << file;
        return a;
    }
    a.owner = st.st_uid;
    a.group = st.st_gid;
    a.mode = st.st_mode & 07777;
    a.acl = acl_of(file);
    a.grants = grants_of(file);
    return a;
}

// The folder, the dictionary and the old index, user 1000's.
void give_to_user_1000(const fs::path& dir)
{
    for (const fs::path& p : {dir, dir / "kolvane.dic", dir / "kolvane.idx"})
        ASSERT_EQ(chown(p.c_str(), 1000, 1000), 0) << p;
}

void make_enterable(const fs::path& dir)
{
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
}

// The access to kolvane.idx before and after a run that replaces it.
struct Replacement {
    ToolResult result;
    Access before;
    Access after;
};

// Runs the tool on DICTIONARY over an old index that prepare gives its
// access, with the fault and the command prefix given, and expects the new
// index in place.
Replacement replace_index(const std::string& fault, const std::vector<std::string>& prefix,
                          const std::function<void(const fs::path&)>& prepare)
{
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.index = OLD_INDEX;
    run.fault = fault;
    run.prefix = prefix;
    Replacement r;
    run.prepare = [&](const fs::path& dir) {
        make_enterable(dir);
        prepare(dir);
        r.before = access_of(dir / "kolvane.idx");
    };
    run.inspect = [&](const fs::path& dir) { r.after = access_of(dir / "kolvane.idx"); };
    r.result = run_tool(run);
    EXPECT_EQ(r.result.status, 71);
    EXPECT_BYTES(expected_index(), r.result.index.value_or("(none)"));
    return r;
}

// Runs the tool with a hold-* fault and calls while_held on its folder while
// the held call waits, then lets the call go on. reached tells whether the
// tool got to the call at all.
ToolResult run_held(ToolRun run, const std::function<void(const fs::path&)>& while_held, bool& reached)
{
    std::atomic<bool> over{false};
    std::thread helper;
    auto set_up = run.prepare;
    reached = false;
    run.prepare = [&](const fs::path& dir) {
        if (set_up)
            set_up(dir);
        helper = std::thread([&, dir] {
            while (!over) {
                if (fs::exists(dir / "shim-held")) {
                    fs::remove(dir / "shim-held");
                    while_held(dir);
                    reached = true;
                    std::ofstream(dir / "shim-go").close();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    };
    ToolResult result = run_tool(run);
    over = true;
    if (helper.joinable())
        helper.join();
    return result;
}

// The names in dir that a new index has while it is written.
std::vector<fs::path> new_index_files(const fs::path& dir)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("kolvane.idx.", 0) == 0)
            found.push_back(e.path());
    return found;
}

}  // namespace

TEST(IndexFile, ReplacedWholeWhateverStoodUnderItsName)
{
    const Standing cases[] = {
        {"no index", [](const fs::path&) {}},
        {"a longer old index",
         [](const fs::path& dir) { std::ofstream(dir / "kolvane.idx") << std::string(5000, 'x'); }},
    };
    for (const Standing& c : cases)
        expect_replaced(c);
}

TEST(PosixIndexFile, LinkUnderItsNameIsReplacedNotWrittenThrough)
{
    const Standing cases[] = {
        {"a symbolic link to the dictionary",
         [](const fs::path& dir) { fs::create_symlink("kolvane.dic", dir / "kolvane.idx"); }},
        {"a hard link to the dictionary",
         [](const fs::path& dir) { fs::create_hard_link(dir / "kolvane.dic", dir / "kolvane.idx"); }},
        {"a dangling symbolic link",
         [](const fs::path& dir) { fs::create_symlink("elsewhere", dir / "kolvane.idx"); }},
        {"a symbolic link to a full device",
         [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "kolvane.idx"); }},
        {"a FIFO", [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "kolvane.idx").c_str(), 0644), 0); }},
    };
    for (const Standing& c : cases)
        expect_replaced(c);
}

TEST(PosixIndexFile, FailureLeavesTheOldIndexAsItWas)
{
    struct Case {
        const char* name;
        std::string message;
        std::string fault;
        long file_size_limit;
        std::vector<std::string> prefix;
        std::function<void(const fs::path&)> set_up;
    };
    const Case cases[] = {
        {"no file may grow", message::IDX_WRITE, "", 0, {}, {}},
        {"files may grow to 100 bytes", message::IDX_WRITE, "", 100, {}, {}},
        {"the write fails", message::IDX_WRITE, "write", -1, {}, {}},
        {"the close fails", message::IDX_WRITE, "close", -1, {}, {}},
        {"the rename fails", message::IDX_WRITE, "rename", -1, {}, {}},
        // Not root: the directory cannot be written into, so the new file
        // cannot be created.
        {"a directory that cannot be written", message::IDX_OPEN, "", -1,
         {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}},
        // A new file in the folder gets the folder's default ACL, which lets
        // user 1000 read it; the old index did not, and the ACL cannot be
        // taken off.
        {"an ACL from the folder that cannot be removed", message::IDX_WRITE, "deny-xattr", -1, {},
         [](const fs::path& dir) { shell("setfacl -d -m u:1000:rw '" + dir.string() + "'"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.args = {"-m"};
        run.index = OLD_INDEX;
        run.fault = c.fault;
        run.file_size_limit = c.file_size_limit;
        run.prefix = c.prefix;
        run.prepare = [&c](const fs::path& dir) {
            fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
            if (c.set_up)
                c.set_up(dir);
        };
        ToolResult result = expect_refused(run, WARNINGS + c.message);
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

TEST(IndexFile, DirectoryInItsPlaceIsLeftAlone)
{
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.args = {"-m"};
    run.prepare = [](const fs::path& dir) { fs::create_directory(dir / "kolvane.idx"); };
    bool still_an_empty_directory = false;
    run.inspect = [&](const fs::path& dir) {
        still_an_empty_directory = fs::is_directory(dir / "kolvane.idx") && fs::is_empty(dir / "kolvane.idx");
    };
    ToolResult result = expect_refused(run, WARNINGS + message::IDX_OPEN);
    EXPECT_TRUE(still_an_empty_directory);
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}

TEST(PosixIndexFile, RunKilledWhileReplacingLeavesTheOldIndex)
{
    // What a kill leaves beside the index: at most the new file, under the
    // name the manual gives, kolvane.idx. and six letters and digits.
    auto is_new_index_name = [](const std::string& name) {
        const std::string stem = "kolvane.idx.";
        return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0 &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    };
    for (const char* fault : {"kill-write", "kill-rename"}) {
        SCOPED_TRACE(fault);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = fault;
        run.expected_signal = SIGKILL;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 1000 + SIGKILL);
        EXPECT_EQ(result.index, OLD_INDEX);
        ASSERT_EQ(result.files.size(), 3u);
        EXPECT_EQ(result.files[0], "kolvane.dic");
        EXPECT_EQ(result.files[1], "kolvane.idx");
        EXPECT_TRUE(is_new_index_name(result.files[2])) << result.files[2];
    }
}

TEST(PosixIndexFile, InterruptedRunLeavesNoNewFile)
{
    // A signal while the new file is written removes it and ends the run by
    // that signal; one during the rename lets the rename finish first.
    struct Case {
        const char* fault;
        int signal;
        std::string index;
    };
    const Case cases[] = {
        {"int-write", SIGINT, OLD_INDEX},           {"term-write", SIGTERM, OLD_INDEX},
        {"hup-write", SIGHUP, OLD_INDEX},           {"int-rename", SIGINT, expected_index()},
        {"term-rename", SIGTERM, expected_index()}, {"hup-rename", SIGHUP, expected_index()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = c.fault;
        run.expected_signal = c.signal;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 1000 + c.signal);
        EXPECT_BYTES(c.index, result.index.value_or("(none)"));
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

TEST(PosixIndexFile, SignalsIgnoredWhenTheRunStartsStayIgnored)
{
    // As under nohup, or in the background of a script: the run goes on.
    for (const char* fault : {"int-write", "term-write", "hup-write"}) {
        SCOPED_TRACE(fault);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = fault;
        run.prefix = {"sh", "-c", "trap '' INT TERM HUP; exec \"$0\" \"$@\""};
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

TEST(PosixIndexFile, NewIndexHasTheAccessOfTheOld)
{
    // Run as root, so that every owner and group can be kept: the new index
    // has the old one's owner, group, permission bits (less setuid and
    // setgid) and ACL, and lets each user do exactly what the old one did.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
    };
    const Case cases[] = {
        {"mode 0600 and an ACL for user 1000",
         [](const fs::path& dir) {
             chmod((dir / "kolvane.idx").c_str(), 0600);
             shell("setfacl -m u:1000:rw '" + (dir / "kolvane.idx").string() + "'");
         }},
        {"an ACL for group 1000, the owning group denied",
         [](const fs::path& dir) {
             chmod((dir / "kolvane.idx").c_str(), 0644);
             shell("setfacl -m g:1000:r,g::-,o::r '" + (dir / "kolvane.idx").string() + "'");
         }},
        {"group 1000 may read",
         [](const fs::path& dir) {
             ASSERT_EQ(chown((dir / "kolvane.idx").c_str(), 0, 1000), 0);
             chmod((dir / "kolvane.idx").c_str(), 0640);
         }},
        {"user 1000's folder and index, mode 0600",
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             chmod((dir / "kolvane.idx").c_str(), 0600);
         }},
        {"user 1000's index with setuid and setgid, mode 6755",
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             chmod((dir / "kolvane.idx").c_str(), 06755);
         }},
        // A new file in the folder would let user 1000 read and write it.
        {"a folder whose default ACL is for user 1000, an index without ACL",
         [](const fs::path& dir) {
             chmod((dir / "kolvane.idx").c_str(), 0640);
             shell("setfacl -d -m u:1000:rw '" + dir.string() + "'");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replacement r = replace_index("", {}, c.prepare);
        EXPECT_EQ(r.after.owner, r.before.owner);
        EXPECT_EQ(r.after.group, r.before.group);
        EXPECT_EQ(r.after.mode, r.before.mode & ~06000u) << std::oct << r.after.mode;
        EXPECT_BYTES(r.before.acl, r.after.acl);
        EXPECT_EQ(r.after.grants, r.before.grants);
    }
}

TEST(PosixIndexFile, WhereAccessCannotBeKeptItIsNarrowed)
{
    // A file system that refuses a change of mode, owner or ACL, or a user
    // who may not give the new index the old one's group: the index is
    // written, and no one may do more with it than with the old one.
    struct Case {
        const char* name;
        std::string fault;
        std::vector<std::string> prefix;
        std::function<void(const fs::path&)> prepare;
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const Case cases[] = {
        {"chmod refused, an index of mode 0640", "deny-chmod", {},
         [](const fs::path& dir) { chmod((dir / "kolvane.idx").c_str(), 0640); }, 0, 0, 0600},
        {"chmod ignored, an index of mode 0640", "ignore-chmod", {},
         [](const fs::path& dir) { chmod((dir / "kolvane.idx").c_str(), 0640); }, 0, 0, 0600},
        {"chown refused, user 1000's index of mode 0644", "deny-chown", {},
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             chmod((dir / "kolvane.idx").c_str(), 0644);
         },
         0, 0, 0644},
        // Group 1000 may read but others may not: in a group of root's it
        // could reach other users.
        {"chown refused, user 1000's index of mode 0640", "deny-chown", {},
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             chmod((dir / "kolvane.idx").c_str(), 0640);
         },
         0, 0, 0600},
        // Group 1000 is denied what others may: in a group of root's its
        // members would become others.
        {"chown refused, user 1000's index of mode 0604", "deny-chown", {},
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             chmod((dir / "kolvane.idx").c_str(), 0604);
         },
         0, 0, 0600},
        {"ACLs refused, an index with an ACL for user 1000", "deny-xattr", {},
         [](const fs::path& dir) {
             chmod((dir / "kolvane.idx").c_str(), 0640);
             shell("setfacl -m u:1000:rw '" + (dir / "kolvane.idx").string() + "'");
         },
         0, 0, 0600},
        // Without the ACL, user 1000 would be one of the others, who may read.
        {"ACLs refused, an index that denies user 1000 what others may", "deny-xattr", {},
         [](const fs::path& dir) {
             chmod((dir / "kolvane.idx").c_str(), 0644);
             shell("setfacl -m u:1000:- '" + (dir / "kolvane.idx").string() + "'");
         },
         0, 0, 0600},
        // User 1000 is not in group 0, which may read the old index.
        {"user 1000 outside the index's group", "", as_user_1000("--clear-groups"),
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             ASSERT_EQ(chown((dir / "kolvane.idx").c_str(), 1000, 0), 0);
             chmod((dir / "kolvane.idx").c_str(), 0640);
         },
         1000, 1000, 0600},
        {"user 1000 in the index's group", "", as_user_1000("--groups=0"),
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             ASSERT_EQ(chown((dir / "kolvane.idx").c_str(), 1000, 0), 0);
             chmod((dir / "kolvane.idx").c_str(), 0640);
         },
         1000, 0, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replacement r = replace_index(c.fault, c.prefix, c.prepare);
        EXPECT_EQ(r.result.files, DICTIONARY_AND_INDEX);
        EXPECT_EQ(r.after.owner, c.owner);
        EXPECT_EQ(r.after.group, c.group);
        EXPECT_EQ(r.after.mode, c.mode) << std::oct << r.after.mode;
        expect_no_wider(r.before.grants, r.after.grants);
    }
}

TEST(PosixIndexFile, WithoutAnOldFileTheIndexIsMadeAsAnyNewFile)
{
    // 0666 less the umask, given when the file is made: a file system that
    // refuses or ignores chmod still gets its index, with that mode.
    const mode_t for_a_new_file = 0666 & ~current_umask();
    struct Case {
        const char* name;
        std::string fault;
        std::function<void(const fs::path&)> prepare;
    };
    const Case cases[] = {
        {"no index", "", [](const fs::path&) {}},
        {"no index, chmod refused", "deny-chmod", [](const fs::path&) {}},
        {"no index, chmod ignored", "ignore-chmod", [](const fs::path&) {}},
        // A link is no regular file: the new index is made as a new file.
        {"a symbolic link to a file of mode 0600", "",
         [](const fs::path& dir) {
             std::ofstream(dir / "target") << OLD_INDEX;
             chmod((dir / "target").c_str(), 0600);
             fs::create_symlink("target", dir / "kolvane.idx");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.fault = c.fault;
        run.prepare = c.prepare;
        mode_t mode = 0;
        run.inspect = [&](const fs::path& dir) {
            struct stat st;
            if (lstat((dir / "kolvane.idx").c_str(), &st) == 0)
                mode = st.st_mode & 07777;
        };
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
        EXPECT_EQ(mode, for_a_new_file) << std::oct << mode << " instead of " << for_a_new_file;
    }
}

TEST(PosixIndexFile, ReaderSeesTheOldIndexThenTheNewOneWhole)
{
    // The run is held just before the rename: the name still gives the old
    // index whole, and the new one is complete beside it.
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.index = OLD_INDEX;
    run.fault = "hold-rename";
    std::string while_held;
    std::vector<std::string> new_files;
    bool reached = false;
    ToolResult result = run_held(
        run,
        [&](const fs::path& dir) {
            while_held = read_file(dir / "kolvane.idx");
            for (const fs::path& p : new_index_files(dir))
                new_files.push_back(read_file(p));
        },
        reached);
    ASSERT_TRUE(reached) << "the run never renamed a new file into place";
    EXPECT_BYTES(OLD_INDEX, while_held);
    ASSERT_EQ(new_files.size(), 1u);
    EXPECT_BYTES(expected_index(), new_files[0]);
    EXPECT_EQ(result.status, 71);
    EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}

TEST(PosixIndexFile, DictionaryChangedWhileReadIsNotIndexed)
{
    // Rows 0 to 19 of 8000 bytes: more than one block of reading. The run
    // is held before its second read while the dictionary changes.
    std::string first;
    for (int row = 0; row < 20; ++row)
        first += row_of_size(row, 8000);
    std::string same_size = first;
    same_size[same_size.rfind('x')] = 'y';
    const std::string other = entry(":あ;/x/");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string output;
    };
    const Case cases[] = {
        // An editor that saves in place: the rest of the read comes from
        // the new text.
        {"rewritten in place, longer",
         [&](const fs::path& dir) { write_file(dir / "kolvane.dic", first + entry(":へ;/x/")); },
         empty_rows(21, 70) + message::DIC_READ},
        {"rewritten in place, the same size",
         [&](const fs::path& dir) { write_file(dir / "kolvane.dic", same_size); },
         empty_rows(20, 70) + message::DIC_READ},
        // The run goes on reading the file it opened, no longer kolvane.dic.
        {"another file renamed over it",
         [&](const fs::path& dir) {
             write_file(dir / "new.dic", other);
             fs::rename(dir / "new.dic", dir / "kolvane.dic");
         },
         empty_rows(20, 70) + message::DIC_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = first;
        run.index = OLD_INDEX;
        run.fault = "hold-read";
        // A time long past, so that a rewrite is seen even when it keeps the size.
        run.prepare = [](const fs::path& dir) {
            const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir / "kolvane.dic").c_str(), long_ago, 0), 0);
        };
        bool reached = false;
        ToolResult result = run_held(run, c.change, reached);
        EXPECT_TRUE(reached);
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.index, OLD_INDEX);
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

TEST(PosixIndexFile, DictionaryFromAPipeIsIndexed)
{
    // A FIFO has no size or time to compare: what was read is indexed.
    std::thread writer;
    ToolRun run;
    run.index = OLD_INDEX;
    run.prepare = [&](const fs::path& dir) {
        fs::path fifo = dir / "kolvane.dic";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        writer = std::thread([fifo] {
            int fd = open(fifo.c_str(), O_WRONLY);
            if (fd >= 0 && write(fd, DICTIONARY.data(), DICTIONARY.size()) < 0)
                ADD_FAILURE() << "cannot write the FIFO";
            close(fd);
        });
    };
    ToolResult result = run_tool(run);
    writer.join();
    EXPECT_BYTES(WARNINGS + confirmation(), result.output);
    EXPECT_EQ(result.status, 71);
    EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
}

TEST(PosixIndexFile, OfTwoRunsAtOnceTheLastToReadPutsItsIndexLast)
{
    // The first run is held in its last steps; meanwhile another dictionary
    // is renamed over kolvane.dic and a second run starts. Whatever the
    // order, the index in the end is the second dictionary's.
    const std::string second_dictionary = entry(":あ;/x/");
    const std::string second_index = index_for_sizes(sizes_of({{69, 9}}));
    struct Case {
        const char* name;
        std::string fault;
        std::string output;
        int status;
    };
    const Case cases[] = {
        // Its dictionary checked: the second run waits for it.
        {"the first held at its rename", "hold-rename", WARNINGS + confirmation(), 71},
        // Before its check: the second run ends first, and the first finds
        // its dictionary changed.
        {"the first held before its check", "hold-lock", WARNINGS + message::DIC_READ, 0},
    };
    const std::string tool = tool_binary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<pid_t> second{-1};
        // The second run waits for the lock the first holds (the kernel
        // lists it as blocked in /proc/locks), or has ended (left unreaped).
        auto waits_or_ended = [&]() {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(second.load()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == second)
                return true;
            std::ifstream locks("/proc/locks");
            for (std::string line; std::getline(locks, line);) {
                std::istringstream words(line);
                std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
                if (w.size() > 5 && w[1] == "->" && w[5] == std::to_string(second))
                    return true;
            }
            return false;
        };
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = c.fault;
        // The first run has ended; the second, let go by it, is waited for
        // before the folder is looked at.
        int second_status = -1;
        std::string index_after;
        std::vector<std::string> files_after;
        run.inspect = [&](const fs::path& dir) {
            if (second > 0)
                waitpid(second, &second_status, 0);
            index_after = read_file(dir / "kolvane.idx");
            for (const fs::directory_entry& e : fs::directory_iterator(dir))
                files_after.push_back(e.path().filename().string());
            std::sort(files_after.begin(), files_after.end());
        };
        bool reached = false;
        ToolResult result = run_held(
            run,
            [&](const fs::path& dir) {
                write_file(dir / "new.dic", second_dictionary);
                fs::rename(dir / "new.dic", dir / "kolvane.dic");
                std::fflush(nullptr);
                pid_t child = fork();
                if (child == 0) {
                    int null = open("/dev/null", O_WRONLY);
                    if (chdir(dir.c_str()) != 0 || null < 0 || dup2(null, 1) < 0)
                        _exit(120);
                    execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
                    _exit(122);
                }
                second = child;
                while (child > 0 && !waits_or_ended())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            reached);
        ASSERT_TRUE(reached);
        ASSERT_GT(second, 0);
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 71) << second_status;
        EXPECT_BYTES(second_index, index_after);
        EXPECT_EQ(files_after, DICTIONARY_AND_INDEX);
    }
}
