#pragma once

#include "core/settings.h"

#include <string>

// One program at a time per database: held while the window or a command-line write has the file open,
// so two copies can never overwrite each other's changes. The kernel drops the lock when its holder
// dies, so a crash never leaves a stale lock behind.
class DatabaseLock
{
public:
    // Takes the lock for `db`; false when another process holds it. In a folder where nothing can be
    // written (read-only media) no lock is needed and true is returned. Throws a FileError when the lock
    // file cannot be made or opened for another reason (a missing folder; a lock file this user may not
    // open, such as another user's or one of mode 000; a symbolic link, which is never followed).
    bool TryAcquire(const DatabasePath& db);
    ~DatabaseLock();

    DatabaseLock() = default;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

private:
    void Release();

    int fd_ = -1;
    std::string path_;
};
