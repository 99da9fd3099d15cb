#pragma once

#include <string>

// The database password. From a terminal: prompted on standard error and read without echo.
// Otherwise: the first line of standard input, without its line break (LF or CR LF).
// Never an argument or an environment variable, so it shows in no process listing.
// The caller wipes the result with OPENSSL_cleanse once the key is derived.
std::string ReadPassword();

// A new database's password: from a terminal it is asked twice, and a mismatch throws a CliError
// (a typo would lock the user out of everything then stored). Otherwise as ReadPassword.
std::string ReadNewPassword();

// The new password of a password change, read after the current one: from a terminal it is asked twice;
// otherwise it is the next line of standard input and must be repeated on the line after it. A mismatch
// throws a CliError, as does an empty password.
std::string ReadChangedPassword();
