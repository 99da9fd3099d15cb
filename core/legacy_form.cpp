#include "core/legacy_form.h"

#include "core/header_lines.h"
#include "core/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <openssl/crypto.h>

namespace {
void SetKeyWords(cipherKey& key, std::size_t first, const Md5Digest& digest)
{
    for (std::size_t i = 0; i < 4; ++i)
        key[first + i] = (std::uint64_t{digest[4 * i]} << 24) | (std::uint64_t{digest[4 * i + 1]} << 16) |
                         (std::uint64_t{digest[4 * i + 2]} << 8) | std::uint64_t{digest[4 * i + 3]};
}

// The file stores each block with its first byte least significant.
std::uint64_t LoadLittleEndian(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

void StoreLittleEndian(char* bytes, std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, sizeof word);
}
} // namespace

cipherKey DeriveCipherKey(std::string_view password)
{
    cipherKey key{};
    Md5Digest first = Md5(password);
    SetKeyWords(key, 0, first);

    std::string extended(password);
    extended.reserve(password.size() * 2);
    for (const char c : password)
        extended.push_back(static_cast<char>(static_cast<unsigned char>(c) - 1));
    Md5Digest second = Md5(extended);
    SetKeyWords(key, 4, second);

    OPENSSL_cleanse(extended.data(), extended.size());
    OPENSSL_cleanse(first.data(), first.size());
    OPENSSL_cleanse(second.data(), second.size());
    return key;
}

namespace {
// Writes the whole blocks of `in`, xored with the key from word 0 on, to `out`; the two may be the same.
void XorBlocks(const char* in, char* out, std::size_t size, const cipherKey& key)
{
    constexpr std::size_t kRound = 8 * 8;
    std::size_t offset = 0;
    for (; offset + kRound <= size; offset += kRound)
        for (std::size_t j = 0; j < 8; ++j)
            StoreLittleEndian(out + offset + 8 * j, LoadLittleEndian(in + offset + 8 * j) ^ key[j]);
    for (std::size_t j = 0; offset + 8 <= size; offset += 8, ++j)
        StoreLittleEndian(out + offset, LoadLittleEndian(in + offset) ^ key[j]);
}
} // namespace

void ApplyCipher(char* data, std::size_t size, const cipherKey& key)
{
    XorBlocks(data, data, size, key);
}

namespace {
// Appends the whole blocks of `from`, xored with the key, through a buffer that stays in the first-level
// cache: one pass over a large text instead of a fill, a copy and a second pass.
void AppendCiphered(std::string& to, std::string_view from, const cipherKey& key)
{
    constexpr std::size_t kChunk = 4096; // whole rounds of eight blocks: every chunk starts at key word 0
    char buffer[kChunk];
    const std::size_t whole = from.size() / 8 * 8;
    for (std::size_t offset = 0; offset < whole; offset += kChunk)
    {
        const std::size_t size = std::min(kChunk, whole - offset);
        XorBlocks(from.data() + offset, buffer, size, key);
        to.append(buffer, size);
    }
    OPENSSL_cleanse(buffer, sizeof buffer);
}

// The fill of the last block, and any zero bytes the text itself ended with.
void DropTrailingZeros(std::string& text)
{
    const auto last = text.find_last_not_of('\0');
    text.resize(last == std::string::npos ? 0 : last + 1);
}
} // namespace

std::string EncipherText(std::string_view plain, const cipherKey& key)
{
    std::string file;
    file.reserve(LegacyFileSize(plain.size()));
    AppendCiphered(file, plain, key);
    // The last block holds the 0 to 7 bytes left over and at least one zero byte of fill.
    char last[8] = {};
    std::memcpy(last, plain.data() + file.size(), plain.size() - file.size());
    StoreLittleEndian(last, LoadLittleEndian(last) ^ key[(file.size() / 8) % 8]);
    file.append(last, sizeof last);
    return file;
}

void EncipherInPlace(std::string& text, const cipherKey& key)
{
    text.resize(LegacyFileSize(text.size()), '\0');
    ApplyCipher(text.data(), text.size(), key);
}

void DecipherInPlace(std::string& text, const cipherKey& key)
{
    text.resize(text.size() / 8 * 8);
    ApplyCipher(text.data(), text.size(), key);
    DropTrailingZeros(text);
}

bool LegacyBeginningIsRefused(std::string_view fileBeginning, const cipherKey& key)
{
    std::string beginning(fileBeginning.substr(0, fileBeginning.size() / 8 * 8));
    ApplyCipher(beginning.data(), beginning.size(), key);
    const bool refused = HeaderCannotMatch(beginning);
    OPENSSL_cleanse(beginning.data(), beginning.size());
    return refused;
}

bool ReadLegacyDatabase(std::string& file, const cipherKey& key, PlainBody& body)
{
    DecipherInPlace(file, key);
    return KeepCheckedText(file, body);
}
