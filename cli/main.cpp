#include "arguments.h"
#include "cli_error.h"
#include "commands.h"
#include "process_hardening.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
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
            RunExport(arguments.dbPath);
            break;
        case Action::Import:
            RunImport(arguments.dbPath, arguments.jsonPath);
            break;
        case Action::Check:
            RunCheck(arguments.dbPath);
            break;
        }
        return 0;
    }
    catch (const UsageError& error)
    {
        std::cerr << error.what() << "\n\n" << UsageText();
        return error.ExitCode();
    }
    catch (const CliError& error)
    {
        std::cerr << error.what() << '\n';
        return error.ExitCode();
    }
    catch (const std::exception& error)
    {
        // Input/output errors carry the path and the system's reason; nothing was half-written,
        // since the database file is only ever replaced whole.
        std::cerr << error.what() << '\n';
        return kExitFailure;
    }
}
