#pragma once

// The protected file form in bytes: Argon2id key derivation and an XChaCha20-Poly1305 seal over the
// same plain text the legacy form enciphers. The layout is described in docs/protected-format.md.
// Nothing here touches a file; every function that needs libsodium initialises it once.

#include "core/database_key.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kProtectedMagic{"TARNWICK", 8};
inline constexpr std::uint8_t kProtectedVersion = 1;
inline constexpr std::size_t kProtectedHeaderSize = 57;
inline constexpr std::size_t kProtectedTagSize = 16;

// What a new protected file is written with: about half a second of Argon2id on a current desktop.
inline constexpr std::uint32_t kDefaultOpsLimit = 3;
inline constexpr std::uint32_t kDefaultMemLimitKiB = 128 * 1024;
// What a reader accepts. Larger limits are taken as damage, so a changed header cannot make opening
// take minutes or exhaust memory.
inline constexpr std::uint32_t kMinOpsLimit = 1;
inline constexpr std::uint32_t kMaxOpsLimit = 16;
inline constexpr std::uint32_t kMinMemLimitKiB = 8;
inline constexpr std::uint32_t kMaxMemLimitKiB = 1024 * 1024;

struct ProtectedHeader
{
    std::array<unsigned char, 16> salt{};
    std::uint32_t opsLimit = 0;
    std::uint32_t memLimitKiB = 0;
    std::array<unsigned char, 24> nonce{};
};

// True when the bytes begin with the magic: such a file is never read as a legacy file.
bool HasProtectedMagic(std::string_view fileStart);

// The header of a protected file; nothing when the file is too short to hold a header and a tag,
// has another magic or version, or asks for limits outside the accepted range.
std::optional<ProtectedHeader> ReadProtectedHeader(std::string_view file);

// Runs Argon2id. Throws std::runtime_error when libsodium cannot run it (not enough memory).
ProtectedKey DeriveProtectedKey(std::string_view password, const std::array<unsigned char, 16>& salt,
                                std::uint32_t opsLimit, std::uint32_t memLimitKiB);
// A key for a file that has none yet: a fresh random salt.
ProtectedKey NewProtectedKey(std::string_view password, std::uint32_t opsLimit = kDefaultOpsLimit,
                             std::uint32_t memLimitKiB = kDefaultMemLimitKiB);

// The whole file: the key's header with a fresh random nonce, then `plain` sealed with the header
// as associated data.
std::string SealProtectedText(std::string_view plain, const ProtectedKey& key);
// The same where the text lies: `file` holds kProtectedHeaderSize bytes of room and then the plain text.
// The room takes the header and the text is sealed over itself, the tag appended (reserve
// kProtectedTagSize more first, so the text is not moved to a larger block).
void SealProtectedInPlace(std::string& file, const ProtectedKey& key);

// The plain text when `file` was sealed with `key` (same salt and limits) and not a byte of it
// changed since; nothing otherwise. The caller wipes the text when done.
std::optional<std::string> OpenProtectedText(std::string_view file, const ProtectedKey& key);
