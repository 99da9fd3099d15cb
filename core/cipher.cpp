#include "cipher.h"

#include "files.h"
#include "protected_database.h"
#include "protected_form.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <optional>
#include <random>
#include <stdexcept>

namespace {
using Digest = std::array<unsigned char, 16>;

Digest Md5(std::string_view data)
{
    Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != digest.size())
        throw std::runtime_error("MD5 is not available from the crypto library");
    return digest;
}

void SetKeyWords(cipherKey& key, std::size_t first, const Digest& digest)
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

std::string Md5Hex(std::string_view data)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const Digest digest = Md5(data);
    std::string hex(32, '0');
    for (std::size_t i = 0; i < digest.size(); ++i)
    {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    return hex;
}

cipherKey DeriveCipherKey(std::string_view password)
{
    cipherKey key{};
    Digest first = Md5(password);
    SetKeyWords(key, 0, first);

    std::string extended(password);
    extended.reserve(password.size() * 2);
    for (const char c : password)
        extended.push_back(static_cast<char>(static_cast<unsigned char>(c) - 1));
    Digest second = Md5(extended);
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
    file.reserve((plain.size() / 8 + 1) * 8);
    AppendCiphered(file, plain, key);
    // The last block holds the 0 to 7 bytes left over and at least one zero byte of fill.
    char last[8] = {};
    std::memcpy(last, plain.data() + file.size(), plain.size() - file.size());
    StoreLittleEndian(last, LoadLittleEndian(last) ^ key[(file.size() / 8) % 8]);
    file.append(last, sizeof last);
    return file;
}

void DecipherInPlace(std::string& text, const cipherKey& key)
{
    text.resize(text.size() / 8 * 8);
    ApplyCipher(text.data(), text.size(), key);
    DropTrailingZeros(text);
}

bool HeaderCannotMatch(std::string_view beginning)
{
    constexpr std::size_t kCheckLength = 32;
    const auto isDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const std::string_view check = beginning.substr(0, kCheckLength);
    if (!std::all_of(check.begin(), check.end(), isDigit))
        return true;
    if (beginning.size() <= kCheckLength)
        return false;
    std::size_t randomStart = kCheckLength + 1;
    switch (beginning[kCheckLength])
    {
    case '\n':
        break;
    case '\r':
        if (beginning.size() == randomStart)
            return false; // whether an LF belongs to this line break is not known yet
        if (beginning[randomStart] == '\n')
            ++randomStart;
        break;
    default:
        return true;
    }
    const std::size_t randomEnd = beginning.find_first_of("\r\n", randomStart);
    return randomEnd != std::string_view::npos &&
           Md5Hex(beginning.substr(randomStart, randomEnd - randomStart)) != check;
}

namespace {
// Where the body of a deciphered text starts, when its two header lines match.
std::optional<std::size_t> BodyStart(std::string_view text)
{
    TextLines lines(text);
    if (lines.AtEnd())
        return std::nullopt;
    const std::string_view check = lines.Next();
    if (lines.AtEnd() || check != Md5Hex(lines.Next()))
        return std::nullopt;
    return text.size() - lines.Rest().size();
}
} // namespace

bool KeepCheckedText(std::string& text, PlainBody& body)
{
    const std::optional<std::size_t> start = BodyStart(text);
    if (!start)
    {
        // With a wrong key half of every block is still the plain text.
        OPENSSL_cleanse(text.data(), text.size());
        text = std::string();
        body.Wipe();
        return false;
    }
    body.Keep(text, *start);
    return true;
}

void AddHeaderLines(tlines& lines)
{
    std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<std::int32_t> draw(0, 999'999'999);
    std::string random;
    for (int i = 0; i < 3; ++i)
        random += Md5Hex(std::to_string(draw(generator)));
    lines.insert(lines.begin(), {Md5Hex(random), random});
}

void WriteDatabaseText(const std::string& dbPath, const tlines& lines, const DatabaseKey& key)
{
    std::string plain = JoinLines(lines);
    const std::string file = key.form() == DatabaseForm::Protected ? SealProtectedText(plain, key.protectedKey())
                                                                   : EncipherText(plain, key.legacy());
    OPENSSL_cleanse(plain.data(), plain.size());
    ReplaceFileAtomically(dbPath, file, "database file");
}

namespace {
// Whole rounds of the key, so the beginning deciphers on its own.
constexpr std::size_t kHeaderProbeBytes = 64 * 1024;

bool BeginningIsRefused(std::string_view fileBeginning, const cipherKey& key)
{
    std::string beginning(fileBeginning.substr(0, fileBeginning.size() / 8 * 8));
    ApplyCipher(beginning.data(), beginning.size(), key);
    const bool refused = HeaderCannotMatch(beginning);
    OPENSSL_cleanse(beginning.data(), beginning.size());
    return refused;
}
} // namespace

OpenResult OpenDatabaseFile(std::string_view password, const std::string& dbPath, DatabaseKey& key, PlainBody& body,
                            bool& modified)
{
    if (password.empty())
        return OpenResult::Ignored;
    key = DeriveCipherKey(password);
    if (!PathExists(dbPath))
    {
        modified = true;
        return OpenResult::NewDatabase;
    }
    RegularFileReader file(dbPath, "database file");
    std::string text;
    file.AppendTo(text, kHeaderProbeBytes);
    if (HasProtectedMagic(text))
    {
        file.AppendTo(text);
        return OpenProtectedDatabase(password, text, key, body) ? OpenResult::Accepted : OpenResult::Rejected;
    }
    if (BeginningIsRefused(text, key.legacy()))
    {
        body.Wipe();
        return OpenResult::Rejected;
    }
    file.AppendTo(text);
    DecipherInPlace(text, key.legacy());
    return KeepCheckedText(text, body) ? OpenResult::Accepted : OpenResult::Rejected;
}

bool ReadDatabaseWithKey(const std::string& path, const DatabaseKey& key, PlainBody& body)
{
    std::string file = ReadRegularFile(path, "database file");
    if (key.form() == DatabaseForm::Protected)
        return ReadProtectedDatabase(file, key.protectedKey(), body);
    DecipherInPlace(file, key.legacy());
    return KeepCheckedText(file, body);
}
