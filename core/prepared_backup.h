#pragma once

#include "file_identity.h"
#include "settings.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>

// The archive of the database file as it was opened, deflated by a worker thread while the program
// runs, so that the save at exit only writes it instead of spending seconds on Deflate level 9.
class PreparedBackup
{
public:
    // Starts archiving the file now at the database path; a missing or unreadable file gives no archive.
    explicit PreparedBackup(const DatabasePath& db);
    // Stops the work still running (a session that saves nothing never waits for it).
    ~PreparedBackup();
    PreparedBackup(const PreparedBackup&) = delete;
    PreparedBackup& operator=(const PreparedBackup&) = delete;

    // Waits until the worker is done, for a caller that has time to spare now.
    void Wait();
    // Waits for the archive, then hands it over once when it was made of `current`, the file at the
    // database path now; nothing when the file changed since or the archive could not be made.
    std::optional<std::string> TakeFor(const FileIdentity& current);

private:
    void Build(const DatabasePath& db);

    std::atomic<bool> cancelled_{false};
    FileIdentity archived_;
    std::optional<std::string> archive_;
    std::thread worker_; // last: it starts once everything it writes exists
};
