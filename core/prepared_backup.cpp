#include "core/prepared_backup.h"

#include "core/file_names.h"
#include "core/files.h"
#include "core/single_entry_zip.h"

#include <cstdio>
#include <exception>
#include <sys/resource.h>
#include <unistd.h>

PreparedBackup::PreparedBackup(const DatabasePath& db, const FileIdentity& opened)
    : path_(PreparedArchivePath(db)), worker_([this, db, opened] { Build(db, opened); })
{
}

PreparedBackup::~PreparedBackup()
{
    cancelled_ = true;
    Wait();
    if (ready_)
        std::remove(path_.c_str());
}

void PreparedBackup::Build(const DatabasePath& db, const FileIdentity& opened)
{
    // Below the interface thread, so the window stays quick on a machine with few cores.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    try
    {
        // libzip writes the archive to "<archive>.XXXXXX" first; a program killed meanwhile left that
        // behind, and only the holder of the database's lock prepares its archive.
        RemoveLeftoverTemporaries(path_ + ".");
        const FileIdentity before = IdentifyFile(db.dbPath);
        if (!before.exists || before != opened)
            return;
        // Read while it is compressed: a large file is never held whole, nor is its archive.
        WriteSingleEntryZipOfFile(path_, db.dbName, db.dbPath, static_cast<std::uint64_t>(before.size),
                                  before.changedSeconds, &cancelled_);
        // A file written while it was read would give an archive of neither version. Flushed here, so
        // the exit does not wait for the disk.
        ready_ = IdentifyFile(db.dbPath) == before && FlushFile(path_);
        archived_ = before;
    }
    catch (const std::exception&)
    {
        // The save at exit then archives the file itself and reports what went wrong.
        ready_ = false;
    }
    if (!ready_)
        std::remove(path_.c_str());
}

void PreparedBackup::Wait()
{
    if (worker_.joinable())
        worker_.join();
}

bool PreparedBackup::MoveTo(const std::string& slotPath, const FileIdentity& current)
{
    Wait();
    if (!ready_ || archived_ != current || !MoveFileDurably(path_, slotPath))
        return false;
    ready_ = false;
    return true;
}
