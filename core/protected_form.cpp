/*
 * Turns plain text into a sealed file and back, using libsodium. A ProtectedKey carries the salt
 * and limits it was derived with: sealing writes them into the header, and opening compares them
 * with the header before it tries the key. To open a file, read its header, derive the key from
 * the values found there, then open the seal. Sealing draws a new nonce each time, so one key can
 * serve many saves without another slow derivation.
 */
#include "core/protected_form.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
using Salt = std::array<unsigned char, 16>;
using Nonce = std::array<unsigned char, 24>;

// The libsodium calls take salt, nonce, key and tag as bare pointers without lengths, so a size
// that differs from the library's would read or write out of bounds. These checks stop the build
// instead.
static_assert(Salt{}.size() == crypto_pwhash_SALTBYTES);
static_assert(Nonce{}.size() == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(std::tuple_size_v<decltype(ProtectedKey::key)> == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kProtectedTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);

// Offsets of the header fields; the layout table in docs/protected-format.md lists the same.
constexpr std::size_t kVersionAt = kProtectedMagic.size();
constexpr std::size_t kOpsLimitAt = kVersionAt + 1;
constexpr std::size_t kMemLimitAt = kOpsLimitAt + 4;
constexpr std::size_t kSaltAt = kMemLimitAt + 4;
constexpr std::size_t kNonceAt = kSaltAt + Salt{}.size();
// The fields must fill the header exactly: 8 magic + 1 version + 4 + 4 for the limits + 16 salt +
// 24 nonce = 57.
static_assert(kNonceAt + Nonce{}.size() == kProtectedHeaderSize);

void RequireSodium()
{
    // A static local is initialised once, even when several threads arrive together. sodium_init
    // gives 1 when the library was already set up, which also counts as ready.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("the cryptography library libsodium cannot be initialised");
}

const unsigned char* Bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

// Reads the lowest byte first whatever the machine's byte order: 00 01 00 00 gives 256. The cast
// to unsigned char keeps a byte of 0x80 or more from turning negative. The caller makes sure that
// four bytes are there.
std::uint32_t LoadUint32(std::string_view from, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{static_cast<unsigned char>(from[at + i])} << (8 * i);
    return value;
}

void StoreUint32(std::string& to, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        to[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

template <std::size_t N> std::array<unsigned char, N> LoadArray(std::string_view from, std::size_t at)
{
    std::array<unsigned char, N> bytes{};
    std::memcpy(bytes.data(), from.data() + at, N);
    return bytes;
}

std::string HeaderBytes(const ProtectedKey& key, const Nonce& nonce)
{
    std::string header(kProtectedHeaderSize, '\0');
    std::copy(kProtectedMagic.begin(), kProtectedMagic.end(), header.begin());
    header[kVersionAt] = static_cast<char>(kProtectedVersion);
    StoreUint32(header, kOpsLimitAt, key.opsLimit);
    StoreUint32(header, kMemLimitAt, key.memLimitKiB);
    std::memcpy(header.data() + kSaltAt, key.salt.data(), key.salt.size());
    std::memcpy(header.data() + kNonceAt, nonce.data(), nonce.size());
    return header;
}

// One range check serves both directions: a header outside it is unreadable, and no key can be
// derived outside it, so a file is never sealed with derived limits that a reader would refuse.
bool LimitsAccepted(std::uint32_t opsLimit, std::uint32_t memLimitKiB)
{
    return opsLimit >= kMinOpsLimit && opsLimit <= kMaxOpsLimit && memLimitKiB >= kMinMemLimitKiB &&
           memLimitKiB <= kMaxMemLimitKiB;
}
} // namespace

bool HasProtectedMagic(std::string_view fileStart)
{
    return fileStart.starts_with(kProtectedMagic);
}

std::optional<ProtectedHeader> ReadProtectedHeader(std::string_view file)
{
    // The size is tested first because the loads below do no bounds checks. The smallest file
    // accepted has 57 + 16 = 73 bytes, which is a sealed empty text.
    if (file.size() < kProtectedHeaderSize + kProtectedTagSize || !HasProtectedMagic(file) ||
        static_cast<unsigned char>(file[kVersionAt]) != kProtectedVersion)
        return std::nullopt;
    ProtectedHeader header;
    header.opsLimit = LoadUint32(file, kOpsLimitAt);
    header.memLimitKiB = LoadUint32(file, kMemLimitAt);
    if (!LimitsAccepted(header.opsLimit, header.memLimitKiB))
        return std::nullopt;
    header.salt = LoadArray<16>(file, kSaltAt);
    header.nonce = LoadArray<24>(file, kNonceAt);
    return header;
}

ProtectedKey DeriveProtectedKey(std::string_view password, const Salt& salt, std::uint32_t opsLimit,
                                std::uint32_t memLimitKiB)
{
    RequireSodium();
    if (!LimitsAccepted(opsLimit, memLimitKiB))
        throw std::invalid_argument("Argon2id limits out of the accepted range");
    ProtectedKey key;
    key.salt = salt;
    key.opsLimit = opsLimit;
    key.memLimitKiB = memLimitKiB;
    // libsodium wants the memory limit in bytes: the default of 131072 KiB becomes 134217728, and
    // the error message shows it as 128 MiB.
    if (crypto_pwhash(key.key.data(), key.key.size(), password.data(), password.size(), salt.data(), opsLimit,
                      std::size_t{memLimitKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("the password's key cannot be derived: Argon2id needs " +
                                 std::to_string(memLimitKiB / 1024) + " MiB of memory that the system did not give");
    return key;
}

ProtectedKey NewProtectedKey(std::string_view password, std::uint32_t opsLimit, std::uint32_t memLimitKiB)
{
    RequireSodium();
    Salt salt;
    randombytes_buf(salt.data(), salt.size());
    return DeriveProtectedKey(password, salt, opsLimit, memLimitKiB);
}

std::string SealProtectedText(std::string_view plain, const ProtectedKey& key)
{
    std::string file;
    // Room for the tag is reserved now, so that sealing does not move the text and leave an
    // unwiped copy in the freed block.
    file.reserve(kProtectedHeaderSize + plain.size() + kProtectedTagSize);
    file.resize(kProtectedHeaderSize);
    file.append(plain);
    SealProtectedInPlace(file, key);
    return file;
}

void SealProtectedInPlace(std::string& file, const ProtectedKey& key)
{
    RequireSodium();
    if (file.size() < kProtectedHeaderSize)
        throw std::logic_error("no room for the protected file's header before the text");
    // The nonce must differ for each text sealed with the same key, as a repeat would break the
    // cipher's secrecy. 24 random bytes make a repeat negligible without keeping a counter.
    Nonce nonce;
    randombytes_buf(nonce.data(), nonce.size());
    const std::string header = HeaderBytes(key, nonce);
    std::copy(header.begin(), header.end(), file.begin());
    // Measured before the tag's room is added, or those 16 bytes would be sealed as text. With 100
    // bytes of text the file grows from 157 to 173. The text pointer is taken after the resize,
    // which may move the buffer.
    const std::size_t plainSize = file.size() - kProtectedHeaderSize;
    file.resize(file.size() + kProtectedTagSize);
    // libsodium allows the sealed text to overwrite the message it is made from (its own tests seal in
    // place); the header, the associated data, lies before both.
    unsigned char* const text = Bytes(file) + kProtectedHeaderSize;
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(text, &sealedSize, text, plainSize, Bytes(file), kProtectedHeaderSize,
                                               nullptr, nonce.data(), key.key.data());
}

std::optional<std::string> OpenProtectedText(std::string_view file, const ProtectedKey& key)
{
    RequireSodium();
    const std::optional<ProtectedHeader> header = ReadProtectedHeader(file);
    // A key made with another salt or other limits cannot belong to this file, so it is turned
    // away before any deciphering.
    if (!header || header->salt != key.salt || header->opsLimit != key.opsLimit ||
        header->memLimitKiB != key.memLimitKiB)
        return std::nullopt;
    const std::string_view sealed = file.substr(kProtectedHeaderSize);
    // The subtraction cannot wrap below zero, because ReadProtectedHeader has already required
    // room for a tag after the header.
    std::string plain(sealed.size() - kProtectedTagSize, '\0');
    unsigned long long plainSize = 0;
    // The header is passed as associated data, so a changed header byte fails the tag check just
    // as a changed text byte or a wrong key does.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(Bytes(plain), &plainSize, nullptr, Bytes(sealed), sealed.size(),
                                                   Bytes(file), kProtectedHeaderSize, header->nonce.data(),
                                                   key.key.data()) != 0)
    {
        sodium_memzero(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}
