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
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
} // namespace

bool DatabaseLock::TryAcquire(const DatabasePath& db)
{
    Release();
    const std::string path = LockFilePath(db);
    for (;;)
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            // Where no lock file can be made, no copy can save the database either: reading it is safe.
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                return true;
            ThrowFileError(errno, "create the lock file for", "database file", db.dbPath);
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
