#include "cli/open_database.h"

#include "cli/cli_error.h"
#include "cli/password.h"
#include "cli/terminal_safe.h"
#include "core/files.h"
#include "core/protected_paths.h"
#include "core/text_layout.h"

#include <iostream>

namespace {
[[noreturn]] void ThrowNoDatabaseFile(const std::string& dbPath)
{
    throw CliError(kExitFailure, "no database file at " + dbPath);
}

// The password question: the typed password must open the file (or start a new database); there is
// no second try at a prompt that may be a script's standard input.
bool TakePassword(Session& session, const OpenRequest& request, std::string& password)
{
    const bool exists = PathExists(session.db().dbPath);
    password = exists && !request.confirmPassword ? ReadPassword() : ReadNewPassword();
    switch (session.TryPassword(password))
    {
    case OpenResult::Accepted:
        return true;
    case OpenResult::NewDatabase:
        if (!request.createMissing)
            return false; // the file went away while the password was typed
        session.StartNewDatabase(password, request.newForm);
        return true;
    case OpenResult::Rejected:
        throw CliError(kExitRejected, kRejectedMessage);
    case OpenResult::Ignored:
        break;
    }
    throw CliError(kExitFailure,
                   "empty password: type it at the prompt or give it as the first line of standard input");
}

LegacyFileChoice ReactToLegacyWhereProtected(const std::string& dbPath, const OpenRequest& request)
{
    const std::string what = dbPath + " was in the protected form when last seen and is in the legacy form now: "
                                      "another file may have been put in its place";
    if (request.access == Access::ReadOnly)
    {
        std::cerr << "warning: " << TerminalSafe(what) << '\n';
        return LegacyFileChoice::KeepLegacy;
    }
    if (request.allowLegacy)
        return LegacyFileChoice::KeepLegacy;
    throw CliError(kExitFailure, what + ". Nothing was written; give --allow-legacy to write it in the legacy form");
}
} // namespace

void OpenForCommand(Session& session, const std::string& dbPath, const OpenRequest& request, std::string& password)
{
    // A read that finds no file is refused before the password is asked.
    if (!request.createMissing && !PathExists(dbPath))
        ThrowNoDatabaseFile(dbPath);
    session.SetDatabase(SplitDatabasePath(dbPath));
    session.SetStateFolder(UserStateFolder());
    OpenQuestions questions;
    questions.createMissing = [&request] { return request.createMissing; };
    questions.lockRefused = [&dbPath] {
        throw CliError(kExitFailure,
                       dbPath + " is open in another copy of tarnwick; close it first. Nothing was written");
    };
    questions.password = [&] { return TakePassword(session, request, password); };
    questions.legacyWhereProtected = [&] { return ReactToLegacyWhereProtected(dbPath, request); };
    try
    {
        if (session.Open(request.access, questions) == OpenOutcome::Cancelled)
            ThrowNoDatabaseFile(dbPath);
    }
    catch (const FormatError& error)
    {
        // A file holding only its two header lines is a valid empty database; anything else must read whole.
        throw CliError(kExitUnreadableBody, std::string(kRejectedMessage) + ": " + error.what());
    }
}
