#pragma once

#include <string>
#include <string_view>

// Small file-system helpers. Failures throw std::system_error naming the file (`what` says which one,
// e.g. "database file") and carrying the system's reason.

std::string ReadWholeFile(const std::string& path, const char* what);

// True for any directory entry, false when nothing is there.
bool PathExists(const std::string& path);
// True only for a regular file (a directory of that name does not count).
bool IsRegularFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`,
// so a failure at any point leaves the previous file byte for byte. A new file gets mode 0600,
// a replaced one keeps its mode.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes, const char* what);

// Creates `path` empty (mode 0600) or truncates it.
void CreateEmptyFile(const std::string& path, const char* what);

[[noreturn]] void ThrowFileError(int error, const char* action, const char* what, const std::string& path,
                                 const char* outcome = "");
