#include "core/merge_base.h"

#include "core/database_file.h"
#include "core/file_names.h"
#include "core/merge.h"
#include "core/plain_body.h"
#include "core/text_layout.h"
#include "core/single_entry_zip.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace {
void AddArchivesOf(const DatabasePath& db, std::vector<std::string>& candidates)
{
    for (int slot = 1; slot <= 3; ++slot)
        candidates.push_back(BackupSlotPath(db.dbDir, slot));
    candidates.push_back(PreparedArchivePath(db));
}

// The store an archive holds, when it is a database file `key` opens and its body reads whole.
std::optional<tkarts> ReadArchivedStore(const std::string& archivePath, const DatabaseKey& key)
{
    // What an archive holds is only a candidate: a missing or damaged one is passed over.
    std::string file;
    try
    {
        file = std::move(ReadSingleEntryZip(archivePath).data);
    }
    catch (const std::runtime_error&)
    {
        return std::nullopt;
    }
    PlainBody body;
    if (!ReadDatabaseBytesWithKey(file, key, body))
        return std::nullopt;
    tkarts karts;
    try
    {
        TextToStore(body.text(), karts);
    }
    catch (const FormatError&)
    {
        return std::nullopt;
    }
    return karts;
}
} // namespace

std::vector<std::string> MergeBaseCandidates(const DatabasePath& db, const std::string& otherPath)
{
    std::vector<std::string> candidates;
    AddArchivesOf(db, candidates);
    const std::string otherDir = FolderPart(otherPath);
    std::error_code error;
    const bool sameFolder =
        otherDir == db.dbDir ||
        std::filesystem::equivalent(otherDir.empty() ? "." : otherDir, db.dbDir.empty() ? "." : db.dbDir, error);
    if (!sameFolder)
        AddArchivesOf(SplitDatabasePath(otherDir + db.dbName), candidates);
    return candidates;
}

std::optional<MergeBase> ChooseMergeBase(const std::vector<std::string>& candidates, const DatabaseKey& key,
                                         const tkarts& ours, const tkarts& theirs)
{
    std::optional<MergeBase> chosen;
    // Smaller is better: distance to theirs, distance to ours, then the newer archive (its time negated).
    std::tuple<std::size_t, std::size_t, std::filesystem::file_time_type::rep> best{};
    for (const std::string& path : candidates)
    {
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(path, error);
        if (error)
            continue; // no archive there
        std::optional<tkarts> karts = ReadArchivedStore(path, key);
        if (!karts)
            continue;
        const std::tuple rank{StoreDistance(*karts, theirs), StoreDistance(*karts, ours),
                              -modified.time_since_epoch().count()};
        if (chosen && !(rank < best))
            continue;
        best = rank;
        chosen = MergeBase{path, std::move(*karts)};
    }
    return chosen;
}
