#pragma once

#include "core/database_key.h"
#include "core/plain_body.h"

#include <cstddef>
#include <string>
#include <string_view>

// The legacy file form, byte for byte as older readers expect it: the key is two MD5 digests of the
// password, and the file is the text xored block by block with the key's eight words.

cipherKey DeriveCipherKey(std::string_view password);

// Xors whole 8-byte blocks in place with the key, starting at key word 0; `size` must be a multiple of 8.
void ApplyCipher(char* data, std::size_t size, const cipherKey& key);

// The enciphered form of `plain`: whole blocks, the last one ending in 1 to 8 zero bytes.
std::string EncipherText(std::string_view plain, const cipherKey& key);
// The size of that form for a plain text of `plainSize` bytes.
constexpr std::size_t LegacyFileSize(std::size_t plainSize)
{
    return (plainSize / 8 + 1) * 8;
}
// Turns the plain text into the same bytes where it lies: the zero fill is appended (reserve
// LegacyFileSize first, so the text is not moved to a larger block) and the blocks are xored in place.
void EncipherInPlace(std::string& text, const cipherKey& key);
// Deciphers the whole blocks of a legacy file's bytes where they lie (a trailing partial block is dropped),
// so a large file is never held twice, and drops the trailing zero bytes.
void DecipherInPlace(std::string& text, const cipherKey& key);

// How much of a file is read first to judge the header; whole rounds of the key, so it deciphers on its own.
inline constexpr std::size_t kLegacyProbeBytes = 64 * 1024;
// True when the file's first bytes, deciphered with `key`, can no longer start with matching header lines:
// a wrong password or a file that is no database is refused without reading the rest.
bool LegacyBeginningIsRefused(std::string_view fileBeginning, const cipherKey& key);

// Deciphers a whole legacy file where it lies; true, with the body in `body`, when the header lines match.
// Otherwise the text and `body` are wiped. `file` is left empty either way.
bool ReadLegacyDatabase(std::string& file, const cipherKey& key, PlainBody& body);
