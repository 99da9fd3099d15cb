#pragma once

#include "core/database_file.h"
#include "core/store.h"

#include <string>
#include <string_view>

// Opens the database file at `path` with `password` and reads its store, without a session: for copies
// of a database that are only read (a sync tool's conflict copy). Each file's key is derived from its own
// header, so a copy saved under another salt still opens. Accepted with the store in `karts`; Rejected for
// a wrong password or damaged header; NewDatabase when there is no file; Ignored for an empty password.
// Throws FormatError when the body cannot be read, std::system_error when the file cannot be read.
OpenResult ReadStoreWithPassword(std::string_view password, const std::string& path, tkarts& karts);

// Reads the store of the file at `path` with `key` alone (a copy saved with the same password and, for a
// protected file, the same salt). False, with `karts` untouched, when the key does not open it.
// Throws FormatError when the body cannot be read, std::system_error when the file cannot be read.
bool ReadStoreWithKey(const DatabaseKey& key, const std::string& path, tkarts& karts);
