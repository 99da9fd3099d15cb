#pragma once

#include "database_key.h"
#include "plain_body.h"
#include "text_layout.h"

#include <string>
#include <string_view>

cipherKey DeriveCipherKey(std::string_view password);

// Xors whole 8-byte blocks in place with the key, starting at key word 0; `size` must be a multiple of 8.
void ApplyCipher(char* data, std::size_t size, const cipherKey& key);

// The enciphered form of `plain`: whole blocks, the last one ending in 1 to 8 zero bytes.
std::string EncipherText(std::string_view plain, const cipherKey& key);
// Deciphers the whole blocks of a legacy file's bytes where they lie (a trailing partial block is dropped),
// so a large file is never held twice, and drops the trailing zero bytes.
void DecipherInPlace(std::string& text, const cipherKey& key);

// True when the deciphered `text`, its lines broken as SplitLines breaks them, starts with a check line
// that is the MD5 of the random line after it; a text of fewer than two lines has no header and never
// matches. When the header lines match, `text` goes into `body` (which then shows what follows them);
// otherwise `text` and `body` are wiped. Either way `text` is left empty.
bool KeepCheckedText(std::string& text, PlainBody& body);
void AddHeaderLines(tlines& lines);
// Judges the header from the first deciphered bytes of a file, so that a large file which is no database
// (or a wrong password) is refused without reading the rest: true when the check line can no longer match
// whatever follows (it is not 32 lowercase hexadecimal digits and a line break, or a complete random line
// has another digest). A beginning too short to tell gives false.
bool HeaderCannotMatch(std::string_view beginning);

// Replaces the database file atomically, in the key's form: the previous file stays whole if anything fails.
// A protected file gets a fresh nonce at every write and the key's salt and limits.
void WriteDatabaseText(const std::string& dbPath, const tlines& lines, const DatabaseKey& key);

enum class OpenResult
{
    Ignored,     // empty password: nothing derived, nothing read
    NewDatabase, // no file at dbPath: any password creates it
    Accepted,    // header matched; `body` holds the body
    Rejected,    // wrong password or damaged header; `body` is wiped and left empty
};

// The password's work: derive the key (kept in `key` whatever the outcome), then look at the file.
// The file's form is told by its first bytes; a protected file's key is derived with the salt and
// limits of its header. With no file, the key is a legacy one (a new database's default form) and
// `modified` is set. Throws std::system_error when the file cannot be read.
// The body is read into the store with TextToStore(body.text(), ...).
OpenResult OpenDatabaseFile(std::string_view password, const std::string& dbPath, DatabaseKey& key, PlainBody& body,
                            bool& modified);

// Reads a file written with `key` (same form; for a protected file the same salt and limits), without
// deriving anything. True with the body in `body` when the key opens it and the header lines match;
// false, with `body` empty, otherwise. Throws std::system_error when the file cannot be read.
bool ReadDatabaseWithKey(const std::string& path, const DatabaseKey& key, PlainBody& body);

// Lowercase hexadecimal MD5 of `data`.
std::string Md5Hex(std::string_view data);
