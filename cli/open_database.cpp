#include "open_database.h"

#include "cli_error.h"
#include "files.h"
#include "password.h"
#include "secret_line.h"

namespace {
// The body: on failure nothing of it is kept and the reason says which line and why.
// A file holding only its two header lines is a valid empty database.
void ReadBody(const PlainBody& body, ProgramData& data)
{
    try
    {
        if (!body.empty())
            TextToStore(body.text(), data.karts);
    }
    catch (const FormatError& error)
    {
        throw CliError(kExitUnreadableBody, std::string(kRejectedMessage) + ": " + error.what());
    }
}
} // namespace

bool OpenWithPassword(ProgramData& data)
{
    // A file that is not there yet gets its password typed twice at a terminal.
    std::string password = PathExists(data.db.dbPath) ? ReadPassword() : ReadNewPassword();
    const WipeOnExit wipe(password); // also when opening throws
    return OpenWithGivenPassword(data, password);
}

bool OpenWithGivenPassword(ProgramData& data, std::string_view password)
{
    PlainBody body; // wiped when it goes, whatever happens
    switch (OpenDatabaseFile(password, data.db.dbPath, data.key, body, data.modified))
    {
    case OpenResult::Accepted:
        ReadBody(body, data);
        return true;
    case OpenResult::NewDatabase:
        return false;
    case OpenResult::Rejected:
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
