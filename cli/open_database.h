#pragma once

#include "core/session.h"

#include <string>

// The one refusal message for a wrong password and for a damaged file.
inline constexpr const char* kRejectedMessage = "Неверный пароль или файл повреждён";

// How a command opens its database.
struct OpenRequest
{
    Access access = Access::ReadOnly;
    bool createMissing = false;   // no file yet: a new database (its password typed twice at a terminal)
    bool confirmPassword = false; // typed twice even for an existing file, as for a password that will seal it
};

// Opens the database at `dbPath` in `session`: the password is read from the terminal or standard input
// into `password`, which the caller wipes (a conversion needs it again). A new database is in the legacy form.
// Throws CliError: no file (1), held by another copy (1), empty password (1), wrong password or damaged
// header (2), unreadable body (3).
void OpenForCommand(Session& session, const std::string& dbPath, const OpenRequest& request, std::string& password);
