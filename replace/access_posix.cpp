#include "replace/access_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <sys/xattr.h>
#endif

namespace {

// The extended attribute that holds a file's access ACL, and room for the
// largest value an extended attribute can have.
constexpr char ACL_ATTRIBUTE[] = "system.posix_acl_access";
unsigned char replaced_acl[65536];

// The permission bits that let no one do more than with the replaced file
// while the new one may have another group, or lacks the ACL: the owner's
// own; for the group and others, only what both had (whoever was in the
// old group falls to "others"); with an ACL, whose named users and groups
// the bits cannot tell, nothing.
mode_t narrow_mode(const ReplacedAccess& old)
{
    mode_t owner = old.mode & 0700;
    if (old.acl != NO_ACL)
        return owner;
    mode_t both = (old.mode >> 3) & old.mode & 07;
    return owner | both << 3 | both;
}

// Takes off the ACL that a new file gets from its folder's default ACL: it
// may name users whom the replaced file did not. False if it stays on.
bool drop_inherited_acl(int fd)
{
#if defined(__linux__)
    if (fgetxattr(fd, ACL_ATTRIBUTE, nullptr, 0) < 0)
        return errno == ENODATA || errno == ENOTSUP;
    return fremovexattr(fd, ACL_ATTRIBUTE) == 0 || errno == ENODATA;
#else
    (void)fd;
    return true;
#endif
}

// Sets the permission bits of fd to mode, if they are not that already, and
// tells whether they now let no one do more than mode. A refused or ignored
// chmod leaves the bits the file had.
bool set_mode(int fd, const struct stat& now, mode_t mode)
{
    if ((now.st_mode & 07777) != mode)
        fchmod(fd, mode);
    struct stat after;
    return fstat(fd, &after) == 0 && (after.st_mode & 0777 & ~mode) == 0;
}

}  // namespace

ReplacedAccess access_of(const char* path)
{
    ReplacedAccess a{};
    struct stat st;
    if (lstat(path, &st) != 0) {
        // Only a name that is not there is no old file.
        a.old_file = errno == ENOENT ? NO_OLD_FILE : OLD_FILE_UNSEEN;
        return a;
    }
    if (!S_ISREG(st.st_mode))
        return a;
    a.old_file = OLD_FILE;
    a.owner = st.st_uid;
    a.group = st.st_gid;
    a.mode = st.st_mode & 01777;
    a.acl = NO_ACL;
#if defined(__linux__)
    // ENOTSUP is taken for "unknown", not "none": a file system that hides
    // ACLs (some FUSE layers) says it too, and the group bits are then the
    // ACL's mask, which may be more than the group had.
    ssize_t n = lgetxattr(path, ACL_ATTRIBUTE, replaced_acl, sizeof replaced_acl);
    if (n > 0) {
        a.acl = ACL_READ;
        a.acl_size = static_cast<std::size_t>(n);
    } else if (n < 0 && errno != ENODATA) {
        a.acl = ACL_UNKNOWN;
    }
#endif
    return a;
}

mode_t creation_mode(const ReplacedAccess& old)
{
    if (old.old_file == NO_OLD_FILE)
        return 0666;
    if (old.old_file == OLD_FILE)
        return old.mode & 0700;
    return 0600;
}

bool give_access(int fd, const ReplacedAccess& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
    if (old.old_file == NO_OLD_FILE)
        return true;
    if (old.old_file == OLD_FILE_UNSEEN) {
        // The owner's bits alone also leave a default ACL of the folder
        // nothing to grant: its mask is the group's bits.
        drop_inherited_acl(fd);
        return set_mode(fd, now, now.st_mode & 0700);
    }
    if (now.st_uid != old.owner || now.st_gid != old.group) {
        // Root may give both; another user the group alone, if in it.
        bool given = fchown(fd, old.owner, old.group) == 0 || fchown(fd, static_cast<uid_t>(-1), old.group) == 0;
        // Read back: a file system may ignore a change of owner.
        if (given && fstat(fd, &now) != 0)
            return false;
    }
    bool group_kept = now.st_gid == old.group;
    if (!drop_inherited_acl(fd))
        return false;
    mode_t mode = old.mode;
    if (!group_kept || old.acl != NO_ACL)
        mode = narrow_mode(old) | (old.mode & 01000);
    // Refused or ignored, the file keeps the mode it had, which is checked.
    if (!set_mode(fd, now, mode))
        return false;
#if defined(__linux__)
    // The ACL sets the group and other bits too. Refused, the owner alone
    // may use the file.
    if (group_kept && old.acl == ACL_READ)
        fsetxattr(fd, ACL_ATTRIBUTE, replaced_acl, old.acl_size, 0);
#endif
    return true;
}
