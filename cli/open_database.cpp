#include "open_database.h"

#include "cli_error.h"
#include "password.h"
#include "secret_line.h"

#include <openssl/crypto.h>

namespace {
void WipeLines(tlines& lines)
{
    for (std::string& line : lines)
        OPENSSL_cleanse(line.data(), line.size());
    lines.clear();
}

// The body: on failure nothing of it is kept and the reason says which line and why.
// A file holding only its two header lines is a valid empty database.
void ReadBody(ProgramData& data)
{
    try
    {
        if (!data.lines.empty())
            LinesToStore(data.lines, data.karts);
        WipeLines(data.lines);
    }
    catch (const FormatError& error)
    {
        WipeLines(data.lines);
        throw CliError(kExitUnreadableBody, std::string(kRejectedMessage) + ": " + error.what());
    }
}
} // namespace

bool OpenWithPassword(ProgramData& data)
{
    std::string password = ReadPassword();
    const WipeOnExit wipe(password); // also when opening throws
    const OpenResult result = OpenDatabaseFile(password, data.db.dbPath, data.key, data.lines, data.modified);
    OPENSSL_cleanse(password.data(), password.size());
    switch (result)
    {
    case OpenResult::Accepted:
        ReadBody(data);
        return true;
    case OpenResult::NewDatabase:
        return false;
    case OpenResult::Rejected:
        WipeLines(data.lines);
        throw CliError(kExitRejected, kRejectedMessage);
    case OpenResult::Ignored:
        break;
    }
    throw CliError(kExitFailure,
                   "empty password: type it at the prompt or give it as the first line of standard input");
}

void ThrowNoDatabaseFile(const std::string& dbPath)
{
    throw CliError(kExitFailure, "no database file at " + dbPath);
}
