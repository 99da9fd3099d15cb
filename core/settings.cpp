/*
 * Turns the settings file into a database path and five window sizes, and back. Reading and
 * writing share one layout: the path on the first line, then one size per line in index order.
 * Reading passes each size to the caller's callback, while writing builds the whole text before
 * replacing the file.
 */
#include "core/settings.h"

#include "core/files.h"
#include "core/numbers.h"
#include "core/text_layout.h"

SettingsError::SettingsError(std::string path, int lineNumber, std::string_view lineText)
    : std::runtime_error(QuotedLine(lineText) + " is an invalid integer"), path_(std::move(path)),
      lineNumber_(lineNumber)
{
}

DatabasePath SplitDatabasePath(const std::string& path)
{
    // On this system only '/' separates folders: '\\' and ':' are ordinary characters of a name.
    const auto separator = path.find_last_of('/');
    if (separator == std::string::npos)
        return {path, "", path};
    // The slash stays with the folder, so "/a/b.db" gives "/a/" and "b.db", and a path ending in
    // '/' gives an empty name.
    return {path, path.substr(0, separator + 1), path.substr(separator + 1)};
}

std::string SettingsPath(const std::string& exeDir)
{
    return exeDir + kSettingsFileName;
}

bool SettingsFileExists(const std::string& exeDir)
{
    return IsRegularFile(SettingsPath(exeDir));
}

void ReadSettings(const std::string& exeDir, DatabasePath& db,
                  const std::function<void(int index, std::int32_t value)>& apply)
{
    const std::string path = SettingsPath(exeDir);
    const std::string text = ReadRegularFile(path, "settings file");
    // An editor may have saved the file with a UTF-8 byte-order mark, which is no part of the path.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A view into `text`, so the mark is skipped without copying; `text` must outlive it.
    std::string_view content = text;
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    const tlines lines = SplitLines(content);
    db = SplitDatabasePath(lines.empty() ? std::string() : lines[0]);
    // Lines after the last size are ignored.
    for (std::size_t index = 0; index < kDefaultSizes.size(); ++index)
    {
        const std::string line = index + 1 < lines.size() ? lines[index + 1] : std::string();
        const auto value = ParseStrictInt32(line);
        if (!value)
            throw SettingsError(path, static_cast<int>(index) + 2, line);
        apply(static_cast<int>(index), *value);
    }
}

void CreateSettingsFile(const std::string& exeDir)
{
    CreateEmptyFile(SettingsPath(exeDir), "settings file");
}

void CreateSettings(const std::string& exeDir, const DatabasePath& db)
{
    WriteSettings(exeDir, db, kDefaultSizes);
}

void WriteSettings(const std::string& exeDir, const DatabasePath& db, const WindowSizes& sizes)
{
    // The order must match what ReadSettings expects.
    tlines lines{db.dbPath};
    for (const std::int32_t size : sizes)
        lines.push_back(std::to_string(size));
    ReplaceFileAtomically(SettingsPath(exeDir), JoinLines(lines), "settings file");
}
