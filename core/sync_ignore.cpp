/*
 * Finds the side-file patterns a Syncthing folder's ignore file lacks, and appends patterns to
 * that file. The search compares whole trimmed lines; the append checks neither for duplicates nor
 * for a Syncthing folder, so it relies on being given only missing patterns.
 */
#include "core/sync_ignore.h"

#include "core/file_names.h"
#include "core/files.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace {
std::string IgnoreFilePath(const std::string& dbDir)
{
    // No separator is added, so a non-empty `dbDir` must end in a slash.
    return dbDir + ".stignore";
}

bool IsSyncthingFolder(const std::string& dbDir)
{
    struct stat info
    {
    };
    return ::stat((dbDir + ".stfolder").c_str(), &info) == 0;
}

// The lines of the ignore file without surrounding blanks; none when it is missing.
std::vector<std::string> IgnoreLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    if (!file)
    {
        if (errno != ENOENT)
            ThrowFileError(errno, "read", "ignore file", path);
        return lines;
    }
    for (std::string line; std::getline(file, line);)
    {
        // Trimming '\r' lets a line of a CR LF file match its pattern; a blank line becomes an
        // empty string.
        const std::size_t first = line.find_first_not_of(" \t\r");
        const std::size_t last = line.find_last_not_of(" \t\r");
        lines.push_back(first == std::string::npos ? std::string() : line.substr(first, last - first + 1));
    }
    return lines;
}

bool EndsWithLineBreak(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // A missing or empty file counts as ended, so no blank line is put before the first pattern.
    if (!file || file.tellg() <= 0)
        return true;
    file.seekg(-1, std::ios::end);
    return file.get() == '\n';
}
} // namespace

std::vector<std::string> MissingSyncIgnorePatterns(const std::string& dbDir)
{
    std::vector<std::string> missing;
    if (!IsSyncthingFolder(dbDir))
        return missing;
    const std::vector<std::string> lines = IgnoreLines(IgnoreFilePath(dbDir));
    for (const std::string& pattern : SideFilePatterns())
        if (std::find(lines.begin(), lines.end(), pattern) == lines.end())
            missing.push_back(pattern);
    return missing;
}

void AddSyncIgnorePatterns(const std::string& dbDir, const std::vector<std::string>& patterns)
{
    const std::string path = IgnoreFilePath(dbDir);
    // Without this break, a last line "a" and a pattern "b" would merge into "ab".
    std::string text = EndsWithLineBreak(path) ? "" : "\n";
    for (const std::string& pattern : patterns)
        text += pattern + "\n";
    std::ofstream file(path, std::ios::app | std::ios::binary);
    // Flushing here brings out a failed write while it can still be reported; the stream's
    // destructor would drop it.
    if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())) || !file.flush())
        ThrowFileError(errno, "write", "ignore file", path);
}
