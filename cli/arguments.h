#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class Action
{
    Help,
    Export,
    Import,
    Check,
    Protect,
    Unprotect,
    Generate,
    Merge,
    ChangePassword,
};

struct Arguments
{
    Action action = Action::Help;
    std::string dbPath;
    std::string jsonPath;             // import only
    std::string outputPath;           // export only: -o FILE, empty for standard output
    bool replaceOutput = false;       // export only: --force
    std::vector<std::string> options; // generate only: its options as given
    std::vector<std::string> others;  // merge only: the copies merged into dbPath
    bool removeMerged = false;        // merge only: --remove
};

// Throws UsageError for an unknown command or a wrong number of operands.
Arguments ParseArguments(int argc, const char* const* argv);

std::string_view UsageText();
