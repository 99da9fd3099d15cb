#pragma once

#include "core/session.h"

#include <string>

// The one refusal message for a wrong password and for a damaged file.
inline constexpr const char* kRejectedMessage = "wrong password or damaged file";

// How a command opens its database.
struct OpenRequest
{
    Access access = Access::ReadOnly;
    bool createMissing = false;   // no file yet: a new database (its password typed twice at a terminal)
    bool confirmPassword = false; // typed twice even for an existing file, as for a password that will seal it
    DatabaseForm newForm = DatabaseForm::Protected; // of a new database
    // A legacy file where a protected one was seen before may be written (the user said so, or the
    // command writes the protected form anyway); otherwise a command that writes refuses it.
    bool allowLegacy = false;
};

// Opens the database at `dbPath` in `session`: the password is read from the terminal or standard input
// into `password`, which the caller wipes (a conversion needs it again). The databases seen in the protected
// form are remembered in the user's state folder; a legacy file at such a path is refused for writing
// unless allowed, and only warned about on standard error for reading.
// Throws CliError: no file (1), held by another copy (1), empty password (1), a legacy file where a protected
// one was (1), wrong password or damaged header (2), unreadable body (3).
void OpenForCommand(Session& session, const std::string& dbPath, const OpenRequest& request, std::string& password);
