/*
 * Runs the command line tool: it parses the arguments, hands them to the one function that carries
 * out the chosen action, and turns an exception from either step into a message on standard error
 * and an exit code. The commands report failure only by throwing, so returning normally means exit
 * code 0.
 */
#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/generate_command.h"
#include "cli/merge_command.h"
#include "cli/terminal_safe.h"
#include "core/process_hardening.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    // Comes first, so it has run before any argument is looked at or a password is read.
    HardenProcess();
    try
    {
        const Arguments arguments = ParseArguments(argc, argv);
        switch (arguments.action)
        {
        case Action::Help:
            std::cout << UsageText();
            break;
        case Action::Export:
            RunExport(arguments.dbPath, arguments.outputPath, arguments.replaceOutput);
            break;
        case Action::Import:
            RunImport(arguments.dbPath, arguments.jsonPath, arguments.write);
            break;
        case Action::Check:
            RunCheck(arguments.dbPath);
            break;
        case Action::Protect:
            // Protect and unprotect share one function and differ only in the target form.
            RunConvert(arguments.dbPath, DatabaseForm::Protected, arguments.write);
            break;
        case Action::Unprotect:
            RunConvert(arguments.dbPath, DatabaseForm::Legacy, arguments.write);
            break;
        case Action::Merge:
            RunMerge(arguments.dbPath, arguments.others, arguments.removeMerged, arguments.write.allowLegacy);
            break;
        case Action::ChangePassword:
            RunChangePassword(arguments.dbPath, arguments.write);
            break;
        case Action::Generate:
            RunGenerate(arguments.options);
            break;
        }
        return 0;
    }
    // Messages name paths, keys and lines taken from files: whatever they hold, no control character
    // reaches the terminal.
    catch (const UsageError& error)
    {
        // UsageError derives from CliError, so its handler must stand before that one; placed
        // after it, this code would not be reached and the usage text would be lost.
        std::cerr << TerminalSafe(error.what()) << "\n\n" << UsageText();
        return error.ExitCode();
    }
    catch (const CliError& error)
    {
        std::cerr << TerminalSafe(error.what()) << '\n';
        return error.ExitCode();
    }
    catch (const std::exception& error)
    {
        // Input/output errors carry the path and the system's reason; nothing was half-written,
        // since the database file is only ever replaced whole.
        std::cerr << TerminalSafe(error.what()) << '\n';
        return kExitFailure;
    }
}
