/*
 * Finds the conflict copies lying beside a database and moves a given one into the conflicts
 * folder. The search goes by file name and type alone; no contents are read. Names are split at
 * the last dot both to recognise a copy and to number a moved one, so the marker or number stands
 * before the extension.
 */
#include "core/conflict_copies.h"

#include "core/file_names.h"
#include "core/files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <system_error>

namespace {
// "my.twk" is "my" and ".twk"; a name without a dot (or only a leading one) has no extension.
std::pair<std::string, std::string> StemAndExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// Puts a backslash before each special character, so ".twk" becomes "\.twk" and its dot matches
// only a dot.
std::string EscapedForRegex(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// lstat does not follow links, so a dangling link also counts as a taken name.
bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

// "name.twk" -> "name (n).twk" within `folder`, for the first n that is free.
std::string FreeNameIn(const std::string& folder, const std::string& name)
{
    if (!Exists(folder + name))
        return folder + name;
    const auto [stem, extension] = StemAndExtension(name);
    // Numbering starts at 2 because the plain name stands for the first: "my.twk", then "my
    // (2).twk".
    for (int n = 2;; ++n)
    {
        const std::string candidate = folder + stem + " (" + std::to_string(n) + ")" + extension;
        if (!Exists(candidate))
            return candidate;
    }
}
} // namespace

bool IsConflictCopyName(const std::string& dbName, const std::string& name)
{
    const auto [stem, extension] = StemAndExtension(dbName);
    const std::string before = EscapedForRegex(stem);
    const std::string after = EscapedForRegex(extension);
    const std::regex patterns[] = {
        std::regex(before + R"(\.sync-conflict-\d{8}-\d{6}-[0-9A-Z]{7})" + after),
        std::regex(before + R"( \(conflicted copy \d{4}-\d{2}-\d{2} \d{6}\))" + after),
        std::regex(before + R"( \([^()/]+'s conflicted copy \d{4}-\d{2}-\d{2}\))" + after),
    };
    // regex_match must cover the whole name, so neither "my.twk" itself nor a copy with something
    // after its extension passes.
    return std::any_of(std::begin(patterns), std::end(patterns),
                       [&](const std::regex& pattern) { return std::regex_match(name, pattern); });
}

std::vector<std::string> FindConflictCopies(const DatabasePath& db)
{
    std::vector<std::string> copies;
    // An empty dbDir means the current folder, but the results are still built from dbDir, so they
    // stay bare names. A dbDir that is not empty must end with its separator.
    const std::filesystem::path folder(db.dbDir.empty() ? "." : db.dbDir);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        ThrowFileError(error.value(), "read", "database folder", folder.string());
    for (const std::filesystem::directory_entry& entry : entries)
    {
        const std::string name = entry.path().filename().string();
        // With an error code passed, an entry whose type cannot be read gives false and is skipped
        // instead of throwing.
        if (entry.is_regular_file(error) && IsConflictCopyName(db.dbName, name))
            copies.push_back(db.dbDir + name);
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::string MoveIntoConflictsFolder(const DatabasePath& db, const std::string& copyPath)
{
    const std::string folder = ConflictsFolderPath(db);
    // EEXIST is the usual case after the first move.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowFileError(errno, "create", "conflicts folder", folder);
    const std::string target = FreeNameIn(folder, copyPath.substr(FolderPart(copyPath).size()));
    // On POSIX, rename silently replaces an existing file, so a free name is chosen first.
    if (std::rename(copyPath.c_str(), target.c_str()) != 0)
        ThrowFileError(errno, "move", "conflict copy", copyPath);
    return target;
}
