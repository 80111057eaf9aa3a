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

}  // namespace

ReplacedAccess access_of(const char* path)
{
    ReplacedAccess a{};
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return a;
    a.exists = true;
    a.owner = st.st_uid;
    a.group = st.st_gid;
    a.mode = st.st_mode & 01777;
    a.acl = NO_ACL;
#if defined(__linux__)
    ssize_t n = lgetxattr(path, ACL_ATTRIBUTE, replaced_acl, sizeof replaced_acl);
    if (n > 0) {
        a.acl = ACL_READ;
        a.acl_size = static_cast<std::size_t>(n);
    } else if (n < 0 && errno != ENODATA && errno != ENOTSUP) {
        a.acl = ACL_UNREADABLE;
    }
#endif
    return a;
}

mode_t narrow_mode(const ReplacedAccess& old)
{
    mode_t owner = old.mode & 0700;
    if (old.acl != NO_ACL)
        return owner;
    mode_t both = (old.mode >> 3) & old.mode & 07;
    return owner | both << 3 | both;
}

bool give_access(int fd, const ReplacedAccess& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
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
    // Refused, the file keeps the narrower mode it was made with.
    if ((now.st_mode & 07777) != mode)
        fchmod(fd, mode);
#if defined(__linux__)
    // The ACL sets the group and other bits too. Refused, the owner alone
    // may use the file.
    if (group_kept && old.acl == ACL_READ)
        fsetxattr(fd, ACL_ATTRIBUTE, replaced_acl, old.acl_size, 0);
#endif
    return true;
}
