#include "core/database_lock.h"

#include "core/file_names.h"
#include "core/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The lock file is removed by its holder on release, so a descriptor may name a file that is no longer
// at the path; a lock on that orphan would exclude nobody.
bool StillAtPath(int fd, const std::string& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Where nothing can be written (read-only media, a folder closed to us), no copy can save the database
// either: reading it without a lock is safe.
bool FolderIsReadOnly(const std::string& lockPath, int openError)
{
    if (openError == EROFS)
        return true;
    const std::string folder = FolderPart(lockPath);
    return (openError == EACCES || openError == EPERM) && ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}
} // namespace

bool DatabaseLock::TryAcquire(const DatabasePath& db)
{
    Release();
    const std::string path = LockFilePath(db);
    for (;;)
    {
        // Never through a link: someone who can write the folder could point it at any file of ours.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            const int error = errno;
            if (error == ELOOP)
                RefuseSymbolicLink(path, "open", "lock file");
            if (FolderIsReadOnly(path, error))
                return true;
            // A lock file we cannot open (another user's, or mode 000) in a folder we can write: going on
            // without the lock would let two copies save over each other.
            if (error == EACCES || error == EPERM)
                ThrowFileError(error, "open", "lock file", path);
            ThrowFileError(error, "create the lock file for", "database file", db.dbPath);
        }
        struct stat opened
        {
        };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        {
            ::close(fd);
            RequireRegularFile(opened.st_mode, "open", "lock file", path);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return false;
            ThrowFileError(error, "lock", "database file", db.dbPath);
        }
        if (StillAtPath(fd, path))
        {
            fd_ = fd;
            path_ = path;
            return true;
        }
        ::close(fd);
    }
}

void DatabaseLock::Release()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so nobody can take a lock on the file just before it goes.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

DatabaseLock::~DatabaseLock()
{
    Release();
}
