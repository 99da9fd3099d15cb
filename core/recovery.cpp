#include "core/recovery.h"

#include "core/database_file.h"
#include "core/file_identity.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/header_lines.h"

#include <cstdio>

void WriteRecoveryFile(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key)
{
    tlines lines = StoreToLines(karts);
    AddHeaderLines(lines);
    WriteDatabaseText(RecoveryFilePath(db), lines, key);
    WipeLines(lines);
}

namespace {
bool NewerThan(const FileIdentity& file, const FileIdentity& other)
{
    if (!other.exists)
        return true;
    if (file.changedSeconds != other.changedSeconds)
        return file.changedSeconds > other.changedSeconds;
    return file.changedNanoseconds > other.changedNanoseconds;
}
} // namespace

std::optional<RecoveredChanges> ReadRecoveryFile(const DatabasePath& db, const DatabaseKey& key)
{
    const std::string path = RecoveryFilePath(db);
    const FileIdentity recovery = IdentifyFile(path);
    if (!recovery.exists || !IsRegularFile(path) || !NewerThan(recovery, IdentifyFile(db.dbPath)))
        return std::nullopt;
    RecoveredChanges changes{{}, recovery.changedSeconds};
    if (!ReadDatabaseWithKey(path, key, changes.body))
        return std::nullopt;
    return changes;
}

void RemoveRecoveryFile(const DatabasePath& db)
{
    std::remove(RecoveryFilePath(db).c_str());
}
