#pragma once

#include "save.h"

#include <string>
#include <string_view>

// The one refusal message for a wrong password and for a damaged file.
inline constexpr const char* kRejectedMessage = "Неверный пароль или файл повреждён";

// Reads the password, derives the key into `data.key` and opens `data.db`; the password is wiped
// once the file is open. For an existing file the body is read into `data.karts` and true is
// returned; with no file at the path nothing is read and false is returned (a new database).
// Throws CliError: empty password (1), wrong password or damaged header (2), unreadable body (3).
bool OpenWithPassword(ProgramData& data);
// The same with a password the caller has read (and wipes), for a command that needs it again.
bool OpenWithGivenPassword(ProgramData& data, std::string_view password);

// The refusal of export and check, which never create a database.
[[noreturn]] void ThrowNoDatabaseFile(const std::string& dbPath);
