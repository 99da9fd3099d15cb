#include "core/file_names.h"

namespace {
// A name of up to 255 bytes plus a prefix or suffix could not be created, and the database could then
// never be saved: the added names keep only the start of the database's name.
constexpr std::size_t kKeptNameBytes = 200;

std::string KeptName(const std::string& name)
{
    return name.substr(0, kKeptNameBytes);
}
} // namespace

std::string RecoveryFilePath(const DatabasePath& db)
{
    return db.dbDir + KeptName(db.dbName) + ".unsaved";
}

std::string LockFilePath(const DatabasePath& db)
{
    return db.dbDir + "." + KeptName(db.dbName) + ".lock";
}

std::string PreparedArchivePath(const DatabasePath& db)
{
    return db.dbDir + "." + KeptName(db.dbName) + ".prepared.zip";
}

std::string BackupSlotPath(const std::string& dbDir, int slot)
{
    return dbDir + "wb" + std::to_string(slot) + ".zip";
}

std::string FolderPart(const std::string& path)
{
    return path.substr(0, path.find_last_of('/') + 1);
}

std::string TemporaryPrefix(const std::string& target)
{
    const std::string folder = FolderPart(target);
    return folder + KeptName(target.substr(folder.size())) + ".partial-";
}

std::string ConflictsFolderPath(const DatabasePath& db)
{
    return db.dbDir + "conflicts/";
}

const std::vector<std::string>& SideFilePatterns()
{
    static const std::vector<std::string> patterns{"*.unsaved", ".*.lock",     ".*.prepared.zip",
                                                   "wb?.zip",   "*.partial-*", "conflicts"};
    return patterns;
}
