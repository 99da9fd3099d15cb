#pragma once

#include "core/file_identity.h"
#include "core/settings.h"

#include <atomic>
#include <string>
#include <thread>

// The archive of the database file as it was opened, deflated by a worker thread while the program
// runs, so that the save at exit only moves it into the ring instead of spending seconds on Deflate
// level 9. It is written to a hidden file beside the database, not kept in memory: a large database's
// archive would otherwise stay in memory for the whole session.
class PreparedBackup
{
public:
    // Starts archiving the file at the database path while it is still `opened`, the file the session
    // opened: one another program put there meanwhile is no earlier version of this session's store (a
    // merge would take it for the base). A missing, unreadable or replaced file gives no archive.
    PreparedBackup(const DatabasePath& db, const FileIdentity& opened);
    // Stops the work still running (a session that saves nothing never waits for it) and removes the
    // archive unless it was moved into the ring.
    ~PreparedBackup();
    PreparedBackup(const PreparedBackup&) = delete;
    PreparedBackup& operator=(const PreparedBackup&) = delete;

    // Waits until the worker is done, for a caller that has time to spare now.
    void Wait();
    // Waits for the archive, then gives it the name `slotPath` when it was made of `current`, the file at
    // the database path now. False, with nothing moved, when the file changed since or the archive could
    // not be made or moved.
    bool MoveTo(const std::string& slotPath, const FileIdentity& current);

private:
    void Build(const DatabasePath& db, const FileIdentity& opened);

    const std::string path_;
    std::atomic<bool> cancelled_{false};
    FileIdentity archived_;
    bool ready_ = false;
    std::thread worker_; // last: it starts once everything it writes exists
};
