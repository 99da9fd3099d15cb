/*
 * Turns the preferences file into a Preferences value and back. Reading starts from the defaults
 * and lets each good line overwrite one value through ApplyLine; writing checks the range, then
 * replaces the whole file with text that ApplyLine reads back. Both directions share the key names
 * and the idle limit, so a new preference needs a member, a key, a branch in ApplyLine and a line
 * in PreferencesText.
 */
#include "core/preferences.h"

#include "core/files.h"
#include "core/numbers.h"
#include "core/text_layout.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {
constexpr const char* kWhat = "preferences file";
constexpr std::string_view kIdleMinutesKey = "idle-minutes";
constexpr std::string_view kLockWithScreenKey = "lock-with-screen";

// Strips only spaces and tabs, and only at the ends; text of blanks alone gives an empty view. The
// result points into the caller's text.
std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<int> ParseIdleMinutes(std::string_view value)
{
    const auto minutes = ParseStrictInt32(value);
    // 0 and 1440 pass; -1 and 1441 give nullopt, and the caller then keeps the value it had.
    if (!minutes || *minutes < 0 || *minutes > kMaxIdleMinutes)
        return std::nullopt;
    return *minutes;
}

std::optional<bool> ParseYesNo(std::string_view value)
{
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return std::nullopt;
}

// A line that is not a known key with a good value changes nothing; a later good line wins.
void ApplyLine(std::string_view line, Preferences& preferences)
{
    line = Trimmed(line);
    // The first '=' splits the line: "idle-minutes = 15" gives the key and 15, while
    // "idle-minutes=15 # note" leaves a value that does not parse, so that line is ignored.
    const auto equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
        return;
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (key == kIdleMinutesKey)
    {
        if (const auto minutes = ParseIdleMinutes(value))
            preferences.idleMinutes = *minutes;
    }
    else if (key == kLockWithScreenKey)
    {
        if (const auto yes = ParseYesNo(value))
            preferences.lockWithScreen = *yes;
    }
}

std::string PreferencesText(const Preferences& preferences)
{
    // The leading '#' makes ApplyLine skip this line when the file is read back.
    std::string text = "# Tarnwick preferences: idle-minutes 0..";
    text += std::to_string(kMaxIdleMinutes);
    text += " (0: never lock), lock-with-screen yes or no\n";
    text += std::string(kIdleMinutesKey) + "=" + std::to_string(preferences.idleMinutes) + "\n";
    text += std::string(kLockWithScreenKey) + "=" + (preferences.lockWithScreen ? "yes" : "no") + "\n";
    return text;
}
} // namespace

std::string PreferencesPath(const std::string& settingsDir)
{
    return settingsDir + kPreferencesFileName;
}

Preferences ReadPreferences(const std::string& settingsDir)
{
    const std::string path = PreferencesPath(settingsDir);
    std::string text;
    try
    {
        text = ReadRegularFile(path, kWhat);
    }
    catch (const FileError& error)
    {
        // Only an absent file means defaults; other failures go up, so that unreadable choices are
        // not taken for unset ones.
        if (error.code().value() != ENOENT)
            throw;
        return {};
    }
    // An editor may have saved the file with a UTF-8 byte-order mark, which is no part of the first key.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A view into `text`, which must stay unchanged until the last line is applied.
    std::string_view content = text;
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    Preferences preferences;
    for (TextLines lines(content); !lines.AtEnd();)
        ApplyLine(lines.Next(), preferences);
    return preferences;
}

void WritePreferences(const std::string& settingsDir, const Preferences& preferences)
{
    if (preferences.idleMinutes < 0 || preferences.idleMinutes > kMaxIdleMinutes)
        throw std::out_of_range("idle minutes " + std::to_string(preferences.idleMinutes) + " are outside 0.." +
                                std::to_string(kMaxIdleMinutes) + "; the preferences file was not written");
    ReplaceFileAtomically(PreferencesPath(settingsDir), PreferencesText(preferences), kWhat);
}
