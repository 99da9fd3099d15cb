#include "cli/command_steps.h"

#include "cli/cli_error.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

void WriteToStandardOutput(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot write to standard output");
}

void SaveUnlessChangedMeanwhile(Session& session, const std::string& dbPath, const std::string& work)
{
    if (session.Save(nullptr) == SaveOutcome::Declined)
        throw CliError(kExitFailure,
                       dbPath + " was changed by another program during the " + work + "; nothing was written");
}
