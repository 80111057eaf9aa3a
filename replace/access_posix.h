// Who may do what with the file being replaced, and how the new file is
// given that access and never more (POSIX: owner, group, mode, ACL).
#pragma once

#include <sys/types.h>

#include <cstddef>

enum AclState { NO_ACL, ACL_READ, ACL_UNREADABLE };

// Who may do what with the regular file being replaced.
struct ReplacedAccess {
    bool exists;
    uid_t owner;
    gid_t group;
    // Permission bits, less setuid and setgid: an index is not a program.
    mode_t mode;
    AclState acl;
    std::size_t acl_size;
};

// The access of the regular file at path; exists is false for anything else.
ReplacedAccess access_of(const char* path);

// The permission bits that let no one do more than with the replaced file
// while the new one may have another group, or lacks the ACL: the owner's
// own; for the group and others, only what both had (whoever was in the
// old group falls to "others"); with an ACL, whose named users and groups
// the bits cannot tell, nothing.
mode_t narrow_mode(const ReplacedAccess& old);

// Gives the new file, made with narrow_mode, the replaced file's owner and
// group, mode and ACL, in an order in which each step only adds what the
// old file allowed, so that a step refused (a file system without chmod,
// chown or ACLs, a user who may not give the group) leaves less access,
// never more. False only when the file would let someone do more.
bool give_access(int fd, const ReplacedAccess& old);
