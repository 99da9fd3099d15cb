#pragma once

#include <string>
#include <string_view>

enum class Action
{
    Help,
    Export,
    Import,
    Check,
    Protect,
    Unprotect,
};

struct Arguments
{
    Action action = Action::Help;
    std::string dbPath;
    std::string jsonPath; // import only
};

// Throws UsageError for an unknown command or a wrong number of operands.
Arguments ParseArguments(int argc, const char* const* argv);

std::string_view UsageText();
