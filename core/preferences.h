#pragma once

#include <string>

// The program's own choices, kept in a small file of their own beside the settings file, so that the
// settings file keeps exactly the lines it always had.
struct Preferences
{
    int idleMinutes = 10;       // the window locks after this long without input; 0: never
    bool lockWithScreen = true; // the window locks when the desktop locks the screen

    bool operator==(const Preferences&) const = default;
};

// A day: longer than that is no lock at all, and a mistyped huge number should not read as one.
inline constexpr int kMaxIdleMinutes = 24 * 60;

inline constexpr const char* kPreferencesFileName = "preferences.ini";

// settingsDir ends with a separator, as the settings file's folder is held.
std::string PreferencesPath(const std::string& settingsDir);

// Reads UTF-8 "key=value" lines ("idle-minutes=10", "lock-with-screen=yes|no"; '#' starts a comment).
// No file gives the defaults; a key that is unknown, out of range or garbled keeps its default, so the
// content never makes this fail. A file that is there but cannot be read throws a FileError naming it.
Preferences ReadPreferences(const std::string& settingsDir);

// Replaces the file atomically (a new one gets mode 0600); failures throw a FileError naming the path
// and saying whether the previous file was kept. An idleMinutes outside 0..kMaxIdleMinutes, which would
// not read back, throws std::out_of_range and writes nothing.
void WritePreferences(const std::string& settingsDir, const Preferences& preferences);
