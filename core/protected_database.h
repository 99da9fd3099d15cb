#pragma once

#include "core/database_key.h"
#include "core/plain_body.h"

#include <string_view>

// A whole protected database file, read into memory, turned into its body.

// Derives the key from the password and the file's own header into `key` (the file's salt and limits),
// then opens the seal. True when it holds and the two header lines inside match: `body` holds the body.
// Otherwise `body` is wiped and empty; `key` holds the derived key, or is left as it was when the header
// itself cannot be read.
bool OpenProtectedDatabase(std::string_view password, std::string_view file, DatabaseKey& key, PlainBody& body);

// The same with a key derived before, from this password and this file's salt and limits: no key
// derivation. False, with `body` empty, when the key does not open the file.
bool ReadProtectedDatabase(std::string_view file, const ProtectedKey& key, PlainBody& body);
