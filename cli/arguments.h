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

// The options of the commands that write the database.
struct WriteOptions
{
    bool legacyNewDatabase = false; // import --legacy: a new file in the legacy form
    bool keepPassword = false;      // protect --keep-password: sealed under the current password
    bool allowLegacy = false;       // --allow-legacy: write a legacy file where a protected one was seen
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
    WriteOptions write;
};

// Throws UsageError for an unknown command or a wrong number of operands.
Arguments ParseArguments(int argc, const char* const* argv);

std::string_view UsageText();
