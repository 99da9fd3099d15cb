#pragma once

#include "temp_dir.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
mode_t FileMode(const std::string& path);
std::time_t FileMtime(const std::string& path);
void SetFileMtime(const std::string& path, std::time_t when);
// Names in `dir`, sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);

// What happened to work run in a child process.
struct ChildOutcome
{
    bool threw = false;
    int errorCode = 0; // of a std::system_error, else 0
    std::string message;
};

// Runs `work` in a forked child, so it may change what the process is (its user, its limits).
ChildOutcome RunInChild(const std::function<void()>& work);

// Runs `work` in a forked child whose files may not grow past `fileSizeLimit` bytes (writes beyond it
// fail with EFBIG instead of killing the child), so a write really fails whoever runs the tests.
ChildOutcome RunWithFileSizeLimit(const std::function<void()>& work, off_t fileSizeLimit);

struct ProgramResult
{
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

ProgramResult RunProgram(const std::vector<std::string>& argv);
