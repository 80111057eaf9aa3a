// The new index lets no one do what the old one did not, through the real
// binary: it keeps the old index's owner, group, mode and ACL, as they are
// once the run holds the folder, where it may; is narrowed where it may not,
// to the owner alone where the old index's access cannot be known; and is
// made as any new file where there was none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/dictionary.h"
#include "support/index_runs.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

mode_t current_umask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The words that run the tool as user 1000 with the given groups.
std::vector<std::string> as_user_1000(const std::string& groups)
{
    return {"setpriv", "--reuid=1000", "--regid=1000", groups};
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

// Fails for each user or group that may do more with after than with before
// but the one who ran the tool, where the new file is his and the old one was
// not: he may do what an owner may, as with any file he puts in the folder.
void expect_no_wider(const Access& before, const Access& after)
{
    const std::string new_owner = std::to_string(after.owner) + ":";
    for (const auto& [who, may] : after.grants) {
        if (after.owner != before.owner && who.rfind(new_owner, 0) == 0)
            continue;
        for (char c : may)
            EXPECT_NE(before.grants.at(who).find(c), std::string::npos)
                << who << " may now " << c << " (before: \"" << before.grants.at(who) << "\")";
    }
}

// The folder, the dictionary and the old index, user 1000's.
void give_to_user_1000(const fs::path& dir)
{
    for (const fs::path& p : {dir, dir / "kolvane.dic", dir / "kolvane.idx"})
        ASSERT_EQ(chown(p.c_str(), 1000, 1000), 0) << p;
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

}  // namespace

TEST(PosixIndexAccess, NewIndexHasTheAccessOfTheOld)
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

TEST(PosixIndexAccess, WhereAccessCannotBeKeptItIsNarrowed)
{
    // A file system that refuses a change of mode, owner or ACL, or a user
    // who may not give the new index the old one's owner or group: the index
    // is written, and no one may do more with it than with the old one (but
    // the user who ran the tool, whose file it is).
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
        // User 1000 may not give his index the old owner, but may give it
        // the group, which he is in.
        {"user 1000 in the group of user 65534's index", "", as_user_1000("--groups=0"),
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             ASSERT_EQ(chown((dir / "kolvane.idx").c_str(), 65534, 0), 0);
             chmod((dir / "kolvane.idx").c_str(), 0640);
         },
         1000, 0, 0640},
        // A failed look at the old index is no "no old index", which would
        // give the new one a new file's 0644.
        {"lstat fails, an index with an ACL for user 1000", "unseen-index", {},
         [](const fs::path& dir) {
             chmod((dir / "kolvane.idx").c_str(), 0640);
             shell("setfacl -m u:1000:rw '" + (dir / "kolvane.idx").string() + "'");
         },
         0, 0, 0600},
        // A file system that says it has no ACLs may hide them, and its group
        // bits may be their mask, more than the group had: the owner alone
        // may use the index.
        {"no extended attributes, an index with an ACL for user 1000", "no-xattr", {},
         [](const fs::path& dir) {
             chmod((dir / "kolvane.idx").c_str(), 0640);
             shell("setfacl -m u:1000:rw '" + (dir / "kolvane.idx").string() + "'");
         },
         0, 0, 0600},
        {"no extended attributes, group 1000 may read", "no-xattr", {},
         [](const fs::path& dir) {
             ASSERT_EQ(chown((dir / "kolvane.idx").c_str(), 0, 1000), 0);
             chmod((dir / "kolvane.idx").c_str(), 0640);
         },
         0, 1000, 0600},
        // The ACL would let group 1000, now the owning group, read.
        {"user 1000 outside the group of an index with an ACL", "", as_user_1000("--clear-groups"),
         [](const fs::path& dir) {
             give_to_user_1000(dir);
             ASSERT_EQ(chown((dir / "kolvane.idx").c_str(), 1000, 0), 0);
             chmod((dir / "kolvane.idx").c_str(), 0640);
             shell("setfacl -m g:65534:r '" + (dir / "kolvane.idx").string() + "'");
         },
         1000, 1000, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replacement r = replace_index(c.fault, c.prefix, c.prepare);
        EXPECT_EQ(r.result.files, DICTIONARY_AND_INDEX);
        EXPECT_EQ(r.after.owner, c.owner);
        EXPECT_EQ(r.after.group, c.group);
        EXPECT_EQ(r.after.mode, c.mode) << std::oct << r.after.mode;
        expect_no_wider(r.before, r.after);
    }
}

TEST(PosixIndexAccess, AccessIsReadOnceTheRunHoldsTheFolder)
{
    // The owner narrows the old index, mode 0640 with an ACL for user 1000,
    // while the run waits for the folder: the new index has the narrower
    // access.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> narrow;
        mode_t mode;
    };
    const Case cases[] = {
        {"mode 0600 given", [](const fs::path& dir) { chmod((dir / "kolvane.idx").c_str(), 0600); }, 0600},
        {"user 1000 taken out of the ACL",
         [](const fs::path& dir) { shell("setfacl -x u:1000 '" + (dir / "kolvane.idx").string() + "'"); }, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = "hold-lock";
        run.prepare = [](const fs::path& dir) {
            make_enterable(dir);
            chmod((dir / "kolvane.idx").c_str(), 0640);
            shell("setfacl -m u:1000:rw '" + (dir / "kolvane.idx").string() + "'");
        };
        Access narrowed, after;
        run.inspect = [&](const fs::path& dir) { after = access_of(dir / "kolvane.idx"); };
        bool reached = false;
        ToolResult result = run_held(
            run,
            [&](const fs::path& dir) {
                c.narrow(dir);
                narrowed = access_of(dir / "kolvane.idx");
            },
            reached);
        ASSERT_TRUE(reached);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
        EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
        EXPECT_BYTES(narrowed.acl, after.acl);
        EXPECT_EQ(after.grants, narrowed.grants);
    }
}

TEST(PosixIndexAccess, WithoutAnOldFileTheIndexIsMadeAsAnyNewFile)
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

