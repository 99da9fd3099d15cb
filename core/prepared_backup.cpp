#include "prepared_backup.h"

#include "backup.h"

#include <exception>
#include <sys/resource.h>
#include <unistd.h>

PreparedBackup::PreparedBackup(const DatabasePath& db) : worker_([this, db] { Build(db); }) {}

PreparedBackup::~PreparedBackup()
{
    cancelled_ = true;
    Wait();
}

void PreparedBackup::Build(const DatabasePath& db)
{
    // Below the interface thread, so the window stays quick on a machine with few cores.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    try
    {
        const FileIdentity before = IdentifyFile(db.dbPath);
        if (!before.exists)
            return;
        // Read while it is compressed: a large file is never held whole beside its archive.
        std::string archive = MakeSingleEntryZipOfFile(db.dbName, db.dbPath, static_cast<std::uint64_t>(before.size),
                                                       before.changedSeconds, &cancelled_);
        // A file written while it was read would give an archive of neither version.
        if (IdentifyFile(db.dbPath) != before)
            return;
        archive_ = std::move(archive);
        archived_ = before;
    }
    catch (const std::exception&)
    {
        // The save at exit then archives the file itself and reports what went wrong.
        archive_.reset();
    }
}

void PreparedBackup::Wait()
{
    if (worker_.joinable())
        worker_.join();
}

std::optional<std::string> PreparedBackup::TakeFor(const FileIdentity& current)
{
    Wait();
    if (!archive_ || archived_ != current)
        return std::nullopt;
    std::optional<std::string> taken = std::move(archive_);
    archive_.reset();
    return taken;
}
