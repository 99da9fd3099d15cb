/*
 * Turns the command line into an Arguments value, or throws UsageError with a message that names
 * the problem. ParseArguments looks at the first word: help and generate are settled on the spot,
 * merge and export go to parsers of their own, and the remaining commands are checked against the
 * table kCommands. Words are sorted into options and operands in a single pass, so the two may be
 * mixed freely. Paths are only checked for being non-empty; no file is touched here.
 */
#include "cli/arguments.h"

#include "cli/cli_error.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {
// What the shared parser needs to know of a command: the exact number of operands and the options
// it accepts. An option that takes a value, or an open number of operands, can't be described this
// way.
struct CommandShape
{
    std::string_view name;
    Action action;
    std::size_t operands;
    std::initializer_list<std::string_view> options;
};

constexpr std::string_view kAllowLegacy = "--allow-legacy";

// The first operand becomes dbPath and a second one jsonPath, so a new command with two operands
// would fill jsonPath as well. An option added here also needs a line in TakeWriteOption, or it is
// accepted without effect.
const CommandShape kCommands[] = {
    {"import", Action::Import, 2, {"--legacy", kAllowLegacy}}, {"check", Action::Check, 1, {}},
    {"protect", Action::Protect, 1, {"--keep-password"}},      {"unprotect", Action::Unprotect, 1, {kAllowLegacy}},
    {"passwd", Action::ChangePassword, 1, {kAllowLegacy}},
};

// Sets the write option `word` names (one the command takes).
void TakeWriteOption(std::string_view word, WriteOptions& options)
{
    // Or-ed in rather than assigned, since each call sees one word: after "--legacy
    // --allow-legacy" the second call must not clear what the first one set.
    options.legacyNewDatabase |= word == "--legacy";
    options.keepPassword |= word == "--keep-password";
    options.allowLegacy |= word == kAllowLegacy;
}
// merge DB OTHER... with --remove anywhere after the command.
Arguments ParseMerge(const std::vector<std::string_view>& words)
{
    Arguments arguments;
    arguments.action = Action::Merge;
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < words.size(); ++i)
    {
        // The known options are compared before the test for a leading dash, which refuses
        // everything else that starts with one, a lone "-" included.
        if (words[i] == "--remove")
            arguments.removeMerged = true;
        else if (words[i] == kAllowLegacy)
            arguments.write.allowLegacy = true;
        else if (words[i].starts_with("-"))
            throw UsageError("merge: unknown option \"" + std::string(words[i]) + "\"");
        else if (words[i].empty())
            throw UsageError("merge: operand " + std::to_string(i) + " is an empty path");
        else
            paths.emplace_back(words[i]);
    }
    // Counted after the loop, when the options have been sorted out: "merge a.twk --remove" has
    // one operand and is refused.
    if (paths.size() < 2)
        throw UsageError("merge takes DB and at least one OTHER, got " + std::to_string(paths.size()) +
                         (paths.size() == 1 ? " operand" : " operands"));
    // Order matters: "merge a --remove b c" merges b and then c, in that order in the list, into
    // a.
    arguments.dbPath = paths.front();
    arguments.others.assign(paths.begin() + 1, paths.end());
    return arguments;
}

// export DB [-o FILE] [--force], the options anywhere after the command.
Arguments ParseExport(const std::vector<std::string_view>& words)
{
    Arguments arguments;
    arguments.action = Action::Export;
    std::vector<std::string> paths;
    // Kept until after the loop, to catch a second -o and a --force without any -o.
    bool outputGiven = false;
    for (std::size_t i = 1; i < words.size(); ++i)
    {
        if (words[i] == "--force")
            arguments.replaceOutput = true;
        else if (words[i] == "-o")
        {
            // The bounds test comes before words[i + 1] is read, so a trailing -o ends in the
            // error and not past the end. A repeated -o is reported as such even when no FILE
            // follows it.
            if (outputGiven || i + 1 == words.size() || words[i + 1].empty())
                throw UsageError(outputGiven ? "export: -o given twice" : "export: -o needs a FILE");
            outputGiven = true;
            // The increment consumes the FILE word, so the loop doesn't take it for an operand. It
            // is used as it stands, even with a leading dash.
            arguments.outputPath = std::string(words[++i]);
        }
        else if (words[i].starts_with("-"))
            throw UsageError("export: unknown option \"" + std::string(words[i]) + "\"");
        else if (words[i].empty())
            throw UsageError("export: operand " + std::to_string(i) + " is an empty path");
        else
            paths.emplace_back(words[i]);
    }
    if (paths.size() != 1)
        throw UsageError("export takes 1 operand, got " + std::to_string(paths.size()));
    // Can only be decided here, because --force may stand before the -o it belongs to.
    if (arguments.replaceOutput && !outputGiven)
        throw UsageError("export: --force only goes with -o FILE");
    arguments.dbPath = paths.front();
    return arguments;
}
} // namespace

// The view refers to a string literal, so it stays valid for the whole run. The text is written by
// hand and must be changed together with kCommands and the separate parsers.
std::string_view UsageText()
{
    return "usage:\n"
           "  tarnwick-cli export DB [-o FILE [--force]]\n"
           "                                    print the store of DB as JSON on standard output (with a\n"
           "                                    warning when that is a file others may read), or write it to\n"
           "                                    FILE, created readable by its owner only; an existing FILE is\n"
           "                                    refused unless --force, which replaces it atomically\n"
           "  tarnwick-cli import DB JSON [--legacy] [--allow-legacy]\n"
           "                                    write DB from the JSON file, exactly like a save at exit\n"
           "                                    (backup ring first); creates DB when there is no file, in\n"
           "                                    the protected form unless --legacy is given; a DB that\n"
           "                                    already holds this store is left alone\n"
           "  tarnwick-cli check DB             open DB, read its body, print \"sections: N, fields: M\"\n"
           "                                    and on a second line \"form: legacy\" or \"form: protected\"\n"
           "  tarnwick-cli protect DB [--keep-password]\n"
           "                                    rewrite DB in the protected form under a new password: the\n"
           "                                    current one, then the new one twice (standard input: lines\n"
           "                                    1, 2 and 3); --keep-password keeps the current one, asked\n"
           "                                    twice at a terminal. The backup archives and the recovery\n"
           "                                    file are sealed again under the new key, or removed\n"
           "  tarnwick-cli unprotect DB [--allow-legacy]\n"
           "                                    rewrite DB in the legacy form, for programs that know no other\n"
           "  tarnwick-cli passwd DB [--allow-legacy]\n"
           "                                    give DB a new password: the current one, then the new one twice\n"
           "                                    (from standard input: lines 1, 2 and 3); the backup archives\n"
           "                                    are sealed again under it, so the old one opens no copy\n"
           "  tarnwick-cli generate [--length N] [--classes LIST]\n"
           "                                    print a new random password: N characters from 8 to 128\n"
           "                                    (20 if not given), LIST of lower,upper,digits,symbols,cyrillic\n"
           "                                    (all but cyrillic if not given), one of each class at least\n"
           "  tarnwick-cli merge DB OTHER... [--remove] [--allow-legacy]\n"
           "                                    merge each OTHER (a sync tool's conflict copy of DB, same\n"
           "                                    password) into DB three-way, the base taken from the backup\n"
           "                                    archives; conflicts are kept as extra fields and notes, and\n"
           "                                    one line per OTHER tells what was taken; --remove deletes\n"
           "                                    the copies once DB is saved\n"
           "  tarnwick-cli --help | -h          this text\n"
           "\n"
           "import, protect and unprotect print one line saying what they did and where the previous\n"
           "version went. The backup ring (wb1.zip to wb3.zip beside DB) never takes a second copy of\n"
           "the file its newest archive already holds, also across separate runs.\n"
           "The password is typed at the prompt when standard input is a terminal, otherwise it is\n"
           "the first line of standard input. It is never taken from the command line.\n"
           "A database once seen in the protected form and found in the legacy form may have been\n"
           "replaced: commands that write it refuse unless --allow-legacy is given.\n"
           "Exit status: 0 success; 1 usage, file or JSON error; 2 wrong password or damaged file;\n"
           "3 the database body cannot be read.\n";
}

// The result holds its own copies of the words, so it doesn't depend on argv afterwards. Commands
// and options match exactly, case included.
Arguments ParseArguments(int argc, const char* const* argv)
{
    // Skips the program name, so argc must be at least 1. The first word is then the command, and
    // the parsers start at index 1.
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    if (words.empty())
        throw UsageError("no command given");
    if (words[0] == "--help" || words[0] == "-h")
    {
        if (words.size() != 1)
            throw UsageError("--help takes no operands");
        // A default Arguments already carries Action::Help.
        return Arguments{};
    }
    if (words[0] == "generate") // takes options instead of paths; RunGenerate checks them
    {
        Arguments arguments;
        arguments.action = Action::Generate;
        arguments.options.assign(words.begin() + 1, words.end());
        return arguments;
    }
    // These two don't fit the table: merge takes any number of copies, and export has an option
    // followed by a value.
    if (words[0] == "merge")
        return ParseMerge(words);
    if (words[0] == "export")
        return ParseExport(words);
    // A matching entry ends in a return or a throw, so the loop runs out only when no name
    // matches.
    for (const CommandShape& command : kCommands)
    {
        if (words[0] != command.name)
            continue;
        Arguments arguments;
        arguments.action = command.action;
        std::vector<std::string_view> operands;
        for (std::size_t i = 1; i < words.size(); ++i)
        {
            // Looks only at this command's own list: "check a.twk --legacy" is an unknown option,
            // although import takes it.
            const bool known =
                std::find(command.options.begin(), command.options.end(), words[i]) != command.options.end();
            if (known)
                TakeWriteOption(words[i], arguments.write);
            else if (words[i].starts_with("-"))
                throw UsageError(std::string(command.name) + ": unknown option \"" + std::string(words[i]) + "\"");
            else if (words[i].empty())
                throw UsageError(std::string(command.name) + ": operand " + std::to_string(operands.size() + 1) +
                                 " is an empty path");
            else
                operands.push_back(words[i]);
        }
        // Too many operands are refused like too few: "import a.twk" fails with "import takes 2
        // operands, got 1".
        if (operands.size() != command.operands)
            throw UsageError(std::string(command.name) + " takes " + std::to_string(command.operands) +
                             (command.operands == 1 ? " operand" : " operands") + ", got " +
                             std::to_string(operands.size()));
        arguments.dbPath = std::string(operands[0]);
        if (command.operands == 2)
            arguments.jsonPath = std::string(operands[1]);
        return arguments;
    }
    throw UsageError("unknown command \"" + std::string(words[0]) + "\"");
}
