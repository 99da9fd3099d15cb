#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The database file's full path and its two parts; dbDir + dbName == dbPath.
struct DatabasePath
{
    std::string dbPath;
    std::string dbDir;  // up to and including the last '/'; empty without one
    std::string dbName; // everything after it

    bool operator==(const DatabasePath&) const = default;
};

DatabasePath SplitDatabasePath(const std::string& path);

// A size line that is missing or not an integer. The message is exactly "<line>" is an invalid integer;
// the file and the line's number (from 1) come with it, so that a message can name them.
class SettingsError : public std::runtime_error
{
public:
    SettingsError(std::string path, int lineNumber, std::string_view lineText);

    const std::string& path() const noexcept { return path_; }
    int lineNumber() const noexcept { return lineNumber_; }

private:
    std::string path_;
    int lineNumber_;
};

// Window width and height, card-and-notes panel height, widths of card columns 0 and 1.
using WindowSizes = std::array<std::int32_t, 5>;
inline constexpr WindowSizes kDefaultSizes = {240, 400, 160, 79, 79};

inline constexpr const char* kSettingsFileName = "nastr.tkv";

// exeDir ends with a separator.
std::string SettingsPath(const std::string& exeDir);
// A directory of that name does not count.
bool SettingsFileExists(const std::string& exeDir);

// Sets `db` from line 1, then hands each size to `apply` (index 0..4) as soon as its line is read,
// so a failure at line N leaves the sizes before it applied.
void ReadSettings(const std::string& exeDir, DatabasePath& db,
                  const std::function<void(int index, std::int32_t value)>& apply);

// First run, step one: the settings file is created empty before the database file is chosen.
void CreateSettingsFile(const std::string& exeDir);
// First run, step two: the chosen path and the default sizes.
void CreateSettings(const std::string& exeDir, const DatabasePath& db);

void WriteSettings(const std::string& exeDir, const DatabasePath& db, const WindowSizes& sizes);
