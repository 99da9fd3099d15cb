#pragma once

#include "core/database_key.h"
#include "core/plain_body.h"
#include "core/sealable_text.h"
#include "core/text_layout.h"

#include <initializer_list>
#include <string>
#include <string_view>

// A database file in either form: the form is told by the file's first bytes, and a save writes the form
// of the key it is given. The forms themselves are legacy_form.h and protected_form.h.

// Replaces the database file atomically, in the key's form: the previous file stays whole if anything fails.
// A protected file gets a fresh nonce at every write and the key's salt and limits.
void WriteDatabaseText(const std::string& dbPath, const tlines& lines, const DatabaseKey& key);
// The bytes WriteDatabaseText writes: `lines` (header lines included) in the key's form.
std::string SealDatabaseText(const tlines& lines, const DatabaseKey& key);

// The plain text of a file holding `karts`, made in the block its sealed bytes will take: fresh header
// lines, then `leadingLines` each followed by CR LF, then the store's body. Sealed, it is byte for byte
// what SealDatabaseText gives for the same header lines, `leadingLines` and StoreToLines(karts).
SealableText StoreFileText(const tkarts& karts, const DatabaseKey& key,
                           std::initializer_list<std::string_view> leadingLines = {});
// The same text sealed at once: the file's bytes.
std::string SealStoreFile(const tkarts& karts, const DatabaseKey& key,
                          std::initializer_list<std::string_view> leadingLines = {});

enum class OpenResult
{
    Ignored,     // empty password: nothing derived, nothing read
    NewDatabase, // no file at dbPath: any password creates it
    Accepted,    // header matched; `body` holds the body
    Rejected,    // wrong password or damaged header; `body` is wiped and left empty
};

// The password's work: derive the key (kept in `key` whatever the outcome), then look at the file.
// A protected file's key is derived with the salt and limits of its header. With no file, the key is
// a legacy one and `modified` is set. Throws std::system_error when the file cannot be read.
// The body is read into the store with TextToStore(body.text(), ...).
OpenResult OpenDatabaseFile(std::string_view password, const std::string& dbPath, DatabaseKey& key, PlainBody& body,
                            bool& modified);

// Reads a file written with `key` (same form; for a protected file the same salt and limits), without
// deriving anything. True with the body in `body` when the key opens it and the header lines match;
// false, with `body` empty, otherwise. Throws std::system_error when the file cannot be read.
bool ReadDatabaseWithKey(const std::string& path, const DatabaseKey& key, PlainBody& body);
// The same for a file's bytes already in memory (an archive's entry); `file` may be deciphered in place,
// so its bytes are not kept.
bool ReadDatabaseBytesWithKey(std::string& file, const DatabaseKey& key, PlainBody& body);
