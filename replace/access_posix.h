// Who may do what with the file being replaced, and how the new file is
// given that access and never more (POSIX: owner, group, mode, ACL).
#pragma once

#include <sys/types.h>

#include <cstddef>

// What stands under the name of the file being replaced.
enum OldFile {
    // Nothing (the name does not exist), or something that is not a regular
    // file (a link, a FIFO): there is no access to keep.
    NO_OLD_FILE,
    // A regular file, whose access was read.
    OLD_FILE,
    // The name could not be looked at (an I/O error, say): there may be a
    // file, whose access is unknown.
    OLD_FILE_UNSEEN,
};

enum AclState {
    NO_ACL,
    ACL_READ,
    // The ACL could not be read, or the file system says it has no ACLs,
    // which one that hides them says too: the bits cannot tell who may do
    // what.
    ACL_UNKNOWN,
};

// Who may do what with the regular file being replaced.
struct ReplacedAccess {
    OldFile old_file;
    uid_t owner;
    gid_t group;
    // Permission bits, less setuid and setgid: an index is not a program.
    mode_t mode;
    AclState acl;
    std::size_t acl_size;
};

// The access of what stands at path now.
ReplacedAccess access_of(const char* path);

// The mode the new file is made with, before it is written: its owner's
// bits alone where there is or may be an old file (a folder's default ACL
// then grants no one else anything either), so that no one else can open it
// while its access is not yet known; 0666 less the umask, as any new file,
// where there is none.
mode_t creation_mode(const ReplacedAccess& old);

// Gives the new file, made with the creation_mode of an earlier look, the
// access that old describes, in an order in which each step only adds what
// the old file allowed, so that a step refused (a file system without
// chmod, chown or ACLs, a user who may not give the group) leaves less
// access, never more: its owner and group, its permission bits (only what
// both the group and others had where the group is not kept; the owner's
// alone where an ACL cannot be kept), its ACL. With nothing to keep the new
// file stays as it was made; where the old file could not be seen, the
// owner alone may use it. False only when the file would let someone do
// more than old allows.
bool give_access(int fd, const ReplacedAccess& old);
