#include "core/backup.h"

#include "core/file_identity.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/prepared_backup.h"
#include "core/single_entry_zip.h"

#include <cstdio>
#include <sys/stat.h>

namespace {
std::string ArchiveOfFile(const DatabasePath& db)
{
    const std::string content = ReadWholeFile(db.dbPath, "database file");
    struct stat info
    {
    };
    if (::stat(db.dbPath.c_str(), &info) != 0)
        ThrowFileError(errno, "read the time of", "database file", db.dbPath);
    return MakeSingleEntryZip(db.dbName, content, info.st_mtime);
}
} // namespace

namespace {
// The first slot without an archive, or 0 when all three are taken.
int FreeBackupSlot(const std::string& dbDir)
{
    for (int slot = 1; slot <= 3; ++slot)
        if (!PathExists(BackupSlotPath(dbDir, slot)))
            return slot;
    return 0;
}

int SlotBefore(int slot)
{
    return (slot + 1) % 3 + 1;
}
} // namespace

int NewestBackupSlot(const std::string& dbDir)
{
    const int free = FreeBackupSlot(dbDir);
    return free != 0 && PathExists(BackupSlotPath(dbDir, SlotBefore(free))) ? SlotBefore(free) : 0;
}

void BackupDatabase(const DatabasePath& db, PreparedBackup* prepared)
{
    if (!IsRegularFile(db.dbPath))
        return;
    // A planted link would pass for a taken slot, or a dangling one for a free slot written through.
    for (int slot = 1; slot <= 3; ++slot)
        RefuseSymbolicLink(BackupSlotPath(db.dbDir, slot), "write", "backup archive");
    const int slot = FreeBackupSlot(db.dbDir);
    if (slot == 0)
        return;
    // A save retried after a failed write, or a later run saving the same file, would otherwise push an
    // older version out of the ring for a second copy of this one.
    if (const int newest = NewestBackupSlot(db.dbDir);
        newest != 0 && ArchiveHoldsFile(BackupSlotPath(db.dbDir, newest), db.dbName, db.dbPath))
        return;
    const std::string slotPath = BackupSlotPath(db.dbDir, slot);
    if (!prepared || !prepared->MoveTo(slotPath, IdentifyFile(db.dbPath)))
        ReplaceSideFileAtomically(slotPath, ArchiveOfFile(db), "backup archive");
    // Keeping one slot free marks where the next copy goes; a failed deletion only lets the ring fill up.
    std::remove(BackupSlotPath(db.dbDir, slot % 3 + 1).c_str());
}
