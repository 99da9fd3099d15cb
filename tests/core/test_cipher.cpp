/*
 * Pins down the legacy file form byte by byte and then the opening of files in it. The first tests
 * go from password to key to enciphered blocks, checking against digests and reference files made
 * elsewhere. The next ones cover the two header lines, a digest and the random line it is taken
 * of, which decide whether a password fits; the check on split lines and the check on raw text
 * must agree. The rest call OpenDatabaseFile through OpenFixture, whose key and body hold known
 * values beforehand, so that a test can tell whether an open replaced, wiped or left them.
 */
#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/md5.h"

#include "database_reading.h"
#include "reference_databases.h"
#include "support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace {
// MD5 digests worked out beside this program (Python's hashlib): of the password, and of the password
// followed by each of its bytes minus one.
struct KeyCase
{
    const char* label;
    std::string password;
    const char* passwordMd5;
    const char* extendedMd5;
};

// The last password needs an explicit length, since a plain literal would end at its zero byte.
// Taking one from that byte wraps around to 0xFF.
const KeyCase kKeyCases[] = {
    {"Ascii", "secret", "5eb65d433a752f20d1da4eb86c784c8a", "f0597b7a4a29c11e7ff4ec7c8d97f8d1"},
    {"Cyrillic", "пароль", "e242f36f4f95f12966da8fa2efd59992", "23a95560615b700aee82fe98e022a8e8"},
    {"ZeroByteBecomesFF", std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b",
     "f96b726677e5dac5ea8b81bff83eea63"},
};

// Expects 32 hex digits and reads them in pairs: "5ebe22..." gives 0x5e, 0xbe, 0x22.
std::array<unsigned char, 16> FromHex(const char* hex)
{
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return bytes;
}

class KeyDerivation : public ::testing::TestWithParam<KeyCase>
{
};

// Words 0 to 3 come from the digest of the password and words 4 to 7 from the extended one. For
// "secret" the first digest starts with 5ebe2294, so key[0] is 0x5ebe2294.
TEST_P(KeyDerivation, TakesBigEndianWordsOfBothDigests)
{
    const KeyCase& c = GetParam();
    const cipherKey key = DeriveCipherKey(c.password);
    const auto first = FromHex(c.passwordMd5);
    const auto second = FromHex(c.extendedMd5);
    for (std::size_t i = 0; i < 4; ++i)
    {
        // The shifts are made in 64 bits: a byte from 0x80 up, shifted left by 24, does not fit in
        // an int.
        EXPECT_EQ(key[i], (std::uint64_t{first[4 * i]} << 24) | (std::uint64_t{first[4 * i + 1]} << 16) |
                              (std::uint64_t{first[4 * i + 2]} << 8) | first[4 * i + 3])
            << "word " << i;
        EXPECT_EQ(key[4 + i], (std::uint64_t{second[4 * i]} << 24) | (std::uint64_t{second[4 * i + 1]} << 16) |
                                  (std::uint64_t{second[4 * i + 2]} << 8) | second[4 * i + 3])
            << "word " << 4 + i;
    }
}

// The byte table of the file layout, checked against the digests directly rather than through the key.
TEST_P(KeyDerivation, EnciphersTheFirstFourBytesOfEachBlockWithTheDigestBytesReversed)
{
    const KeyCase& c = GetParam();
    std::string plain;
    // 37 is odd, so the 200 bytes are all different modulo 256, and a byte put in the wrong place
    // shows.
    for (int i = 0; i < 200; ++i)
        plain.push_back(static_cast<char>(i * 37 + 11));
    const std::string file = EncipherText(plain, DeriveCipherKey(c.password));
    // 200 is a multiple of 8, so a whole block of fill is added: 8 * (200 / 8 + 1) = 208.
    ASSERT_EQ(file.size(), 208u);
    const auto first = FromHex(c.passwordMd5);
    const auto second = FromHex(c.extendedMd5);
    for (std::size_t b = 0; b < file.size() / 8; ++b)
    {
        // The mask repeats every 8 blocks: blocks 0 to 3 take the four words of the first digest,
        // blocks 4 to 7 those of the second.
        const auto& digest = b % 8 < 4 ? first : second;
        const std::size_t w = b % 4;
        for (std::size_t i = 0; i < 8; ++i)
        {
            const std::size_t at = 8 * b + i;
            // Past the 200 bytes of text the fill is zero, so the file holds the bare mask there.
            const unsigned char plainByte = at < plain.size() ? static_cast<unsigned char>(plain[at]) : 0;
            // Byte 0 takes the last byte of the word and byte 3 the first; bytes 4 to 7 stay
            // plain. For "secret", block 0 has the mask 94 22 be 5e 00 00 00 00, so the first
            // plain byte, 0x0b, is stored as 0x9f.
            const unsigned char mask = i < 4 ? digest[4 * w + 3 - i] : 0;
            EXPECT_EQ(static_cast<unsigned char>(file[at]), plainByte ^ mask) << "block " << b << " byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cipher, KeyDerivation, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The digits must come out in lowercase, because the header check refuses the same digest in upper
// case.
TEST(Md5Hex, MatchesThePublishedTestSuite)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(EncipherText, AlwaysEndsWithOneToEightZeroFillBytes)
{
    const cipherKey key = DeriveCipherKey("k");
    // Lengths around 4096 cross the chunks the text is ciphered in.
    for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 16u, 135u, 4095u, 4096u, 4104u, 10007u})
    {
        const std::string plain(length, 'x');
        const std::string file = EncipherText(plain, key);
        // Length 7 gives 8 bytes with one of fill, 8 gives 16 with eight, 9 gives 16 with seven.
        // There is never a file without fill, and the empty text still takes one block.
        EXPECT_EQ(file.size(), 8 * (length / 8 + 1)) << length;
        EXPECT_EQ(DecipherText(file, key), plain) << length;
        // The fill bytes decipher to zero.
        std::string whole = file;
        // The cipher is an XOR with a repeating mask, so the same call enciphers and deciphers, in
        // place. Unlike DecipherText it leaves the fill on.
        ApplyCipher(whole.data(), whole.size(), key);
        EXPECT_EQ(whole, plain + std::string(file.size() - length, '\0')) << length;
    }
}

TEST(ReadDatabaseWithKey, IgnoresATrailingPartialBlock)
{
    const TempDir dir;
    const std::string path = dir.file("db.twk");
    const cipherKey key = DeriveCipherKey("k");
    tlines lines{"some text of the database"};
    AddHeaderLines(lines);
    const std::string file = EncipherText(JoinLines(lines), key);
    // The enciphered file is whole blocks long, so 1 to 7 more bytes cannot complete another one;
    // an eighth would.
    for (std::size_t extra = 1; extra <= 7; ++extra)
    {
        WriteFile(path, file + std::string(extra, '\x5a'));
        PlainBody body;
        EXPECT_TRUE(ReadDatabaseWithKey(path, key, body)) << extra;
        // The two header lines are gone from the body, and its one line keeps the break that
        // JoinLines put after it.
        EXPECT_EQ(body.text(), "some text of the database\r\n") << extra;
    }
}

nlohmann::json ReadJson(const std::string& path)
{
    return nlohmann::json::parse(ReadFile(path));
}

// Builds the expected store without the program's own parser. Looking members up with at() makes a
// missing one throw instead of passing as a default value.
tkarts StoreFromJson(const nlohmann::json& document)
{
    tkarts karts;
    for (const auto& entry : document.at("sections"))
    {
        // The reference is used within this turn of the loop, before the next emplace_back can
        // move the elements.
        tkart& section = karts.emplace_back();
        section.id = entry.at("id").get<std::int32_t>();
        section.parent = entry.at("parent").get<std::int32_t>();
        section.name = entry.at("name").get<std::string>();
        section.notes = entry.at("notes").get<std::string>();
        section.expanded = entry.at("expanded").get<bool>() ? 1 : 0;
        for (const auto& field : entry.at("fields"))
            section.fields.push_back({field.at("name").get<std::string>(), field.at("value").get<std::string>(),
                                      field.at("attr").get<std::uint8_t>()});
    }
    return karts;
}

TEST(ReferenceDatabases, OpenWithTheirPasswordToTheirTextAndStore)
{
    const auto databases = ReferenceDatabases();
    // Without this the loop below would pass on an empty list.
    ASSERT_GE(databases.size(), 4u) << "fewer reference databases than expected in " << Vectors();
    for (const auto& [name, path, password] : databases)
    {
        SCOPED_TRACE(name);
        const std::string plain = ReadFile(CompanionFile(name, ".plain"));
        const std::string file = ReadFile(path);
        const cipherKey key = DeriveCipherKey(password);

        EXPECT_EQ(DecipherText(file, key), plain);
        // EncipherText gives whole blocks, while a reference file may end with a partial one,
        // which is cut off here: a size of 139 would be compared over 136 bytes.
        EXPECT_EQ(EncipherText(plain, key), file.substr(0, file.size() / 8 * 8));

        DatabaseKey openedKey;
        PlainBody plainBody;
        bool modified = false;
        ASSERT_EQ(OpenDatabaseFile(password, path, openedKey, plainBody, modified), OpenResult::Accepted);
        EXPECT_FALSE(modified);
        EXPECT_EQ(openedKey, key);
        tlines body = SplitLines(plain);
        // The .plain text starts with the two header lines, which OpenDatabaseFile does not pass
        // on.
        body.erase(body.begin(), body.begin() + 2);
        const tlines lines = SplitLines(plainBody.text());
        EXPECT_EQ(lines, body);
        tkarts karts;
        LinesToStore(lines, karts);
        EXPECT_EQ(karts, StoreFromJson(ReadJson(CompanionFile(name, ".json"))));

        // The store read straight from the text is the same.
        tkarts fromText;
        TextToStore(plainBody.text(), fromText);
        EXPECT_EQ(fromText, karts);

        // Reuses the key and body of the accepted open, so the checks below show that a refusal
        // wipes a body that was filled.
        EXPECT_EQ(OpenDatabaseFile(password + "x", path, openedKey, plainBody, modified), OpenResult::Rejected);
        EXPECT_TRUE(plainBody.empty());
        // The key is replaced on a refusal too, so holding a key does not mean that the password
        // was right; the result has to be looked at.
        EXPECT_EQ(openedKey, DeriveCipherKey(password + "x"));
        EXPECT_FALSE(modified);
    }
}

TEST(WriteDatabaseText, WritesTheEmptyStoreAs136Bytes)
{
    const TempDir dir;
    const std::string path = dir.file("empty.twk");
    const cipherKey key = DeriveCipherKey("x");
    tlines lines = StoreToLines({});
    AddHeaderLines(lines);
    WriteDatabaseText(path, lines, key);

    const std::string file = ReadFile(path);
    ASSERT_EQ(file.size(), 136u);
    EXPECT_EQ(file[135], '\0'); // the one fill byte lies in the unenciphered half of the last block
    const std::string text = DecipherText(file, key);
    EXPECT_EQ(text.size(), 135u);
    tlines read = SplitLines(text);
    // On a match CheckHeaderLines takes the two header lines off, which leaves the body for the
    // comparison below.
    ASSERT_TRUE(CheckHeaderLines(read));
    EXPECT_EQ(read, tlines{"0"});
}

TEST(AddHeaderLines, PutsACheckLineAndARandomLineOfDigestsInFront)
{
    tlines lines{"body"};
    AddHeaderLines(lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 32u);
    // Three digests of 32 digits each.
    EXPECT_EQ(lines[1].size(), 96u);
    EXPECT_EQ(lines[1].find_first_not_of("0123456789abcdef"), std::string::npos);
    // The digest covers the random line without its line break, so the check does not depend on
    // the kind of break used.
    EXPECT_EQ(lines[0], Md5Hex(lines[1]));
    EXPECT_EQ(lines[2], "body");
}

struct HeaderCase
{
    const char* label;
    tlines lines;
    bool matches;
    // What is left after a match. For a mismatch it is empty, which the text version of the check
    // relies on.
    tlines rest;
};

class CheckHeaderLinesCases : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(CheckHeaderLinesCases, MatchOnlyALowercaseDigestOfTheRandomLine)
{
    tlines lines = GetParam().lines;
    EXPECT_EQ(CheckHeaderLines(lines), GetParam().matches);
    // After a mismatch nothing is asked of the lines; the result alone counts.
    if (GetParam().matches)
    {
        EXPECT_EQ(lines, GetParam().rest);
    }
}

// The same judgement on the text the lines make: a match keeps what follows the two header lines.
TEST_P(CheckHeaderLinesCases, KeepCheckedTextJudgesTheirTextAlike)
{
    std::string text = JoinLines(GetParam().lines);
    PlainBody body;
    // The body starts out filled, so that an empty one after a mismatch shows that it was cleared,
    // not that it was never written.
    std::string heldBefore = "a body held before " + std::string(40, 'x');
    body.Keep(heldBefore, 0);
    EXPECT_EQ(KeepCheckedText(text, body), GetParam().matches);
    // The deciphered text is taken out of the caller's string whether it matched or not.
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(SplitLines(body.text()), GetParam().rest);
    EXPECT_EQ(body.empty(), GetParam().rest.empty());
}

// Texts whose lines break in every way SplitLines knows: the header check on the text agrees with the one
// on its lines, and what follows the header is the rest of its lines.
TEST(KeepCheckedText, AgreesWithCheckHeaderLinesOnEveryKindOfBreak)
{
    const std::string check = Md5Hex("r");
    // The outcomes are not written down here: SplitLines and CheckHeaderLines judge each text
    // first, and KeepCheckedText has to follow them. The list includes texts with no body, no
    // random line, and nothing at all.
    for (const std::string& text : {check + "\nr\n0\n", check + "\rr\r0", check + "\r\nr\r\n\r\n", check + "\n\rr\n0",
                                    check + "\r\nr", check + "\r\nr\r", check + "\r\nr\r\n1\r\nS\n1:0\r0\r\n0\r\n1",
                                    check + "\r\nr2\r\n0", check, check + "\r\n", std::string()})
    {
        SCOPED_TRACE(::testing::PrintToString(text));
        tlines lines = SplitLines(text);
        const bool matches = CheckHeaderLines(lines);
        std::string kept = text;
        PlainBody body;
        EXPECT_EQ(KeepCheckedText(kept, body), matches);
        EXPECT_EQ(SplitLines(body.text()), matches ? lines : tlines{});
    }
}

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// OneLine holds the digest of the empty string and still fails: a missing random line does not
// count as an empty one. OnlyHeader matches and leaves no lines.
INSTANTIATE_TEST_SUITE_P(Cipher, CheckHeaderLinesCases,
                         ::testing::Values(HeaderCase{"Match", {Md5Hex("r"), "r", "0"}, true, {"0"}},
                                           HeaderCase{"OnlyHeader", {Md5Hex("r"), "r"}, true, {}},
                                           HeaderCase{"UpperCaseDigest", {Upper(Md5Hex("r")), "r", "0"}, false, {}},
                                           HeaderCase{"OtherLine", {Md5Hex("r"), "s", "0"}, false, {}},
                                           HeaderCase{"OneLine", {Md5Hex("")}, false, {}},
                                           HeaderCase{"NoLines", {}, false, {}}),
                         [](const auto& info) { return std::string(info.param.label); });

// Keeps what OpenDatabaseFile writes to between calls, so one test can open the same path several
// times. The path names no file until a test creates one.
struct OpenFixture : ::testing::Test
{
    TempDir dir;
    std::string path = dir.file("db.twk");
    // A recognisable value, so that a test can tell an untouched key from a derived one.
    DatabaseKey key{cipherKey{1, 2, 3, 4, 5, 6, 7, 8}};
    PlainBody opened; // holds lines of its own until an open replaces or wipes them
    bool modified = false;

    OpenFixture()
    {
        std::string heldBefore = JoinLines({"left", "over"});
        opened.Keep(heldBefore, 0);
    }

    OpenResult Open(std::string_view password) { return OpenDatabaseFile(password, path, key, opened, modified); }
    tlines Lines() const { return SplitLines(opened.text()); }
};

TEST_F(OpenFixture, EmptyPasswordIsIgnoredAndTouchesNothing)
{
    WriteFile(path, "whatever");
    EXPECT_EQ(Open(""), OpenResult::Ignored);
    // An empty password derives no key, and the lines held before stay as well.
    EXPECT_EQ(key, (cipherKey{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Lines(), (tlines{"left", "over"}));
    EXPECT_FALSE(modified);
}

TEST_F(OpenFixture, NoFileIsANewDatabaseMarkedModified)
{
    EXPECT_EQ(Open("new one"), OpenResult::NewDatabase);
    // There is nothing on disk yet, so the new database counts as unsaved; opening it creates no
    // file.
    EXPECT_TRUE(modified);
    EXPECT_EQ(key, DeriveCipherKey("new one"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OpenFixture, HeaderOnlyFileIsAcceptedAsAnEmptyBody)
{
    tlines header;
    AddHeaderLines(header);
    WriteDatabaseText(path, header, DeriveCipherKey("pw"));
    // A rejected file also gives an empty body, so the result is what tells the two apart.
    EXPECT_EQ(Open("pw"), OpenResult::Accepted);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(modified);
}

TEST_F(OpenFixture, PasswordIsCaseSensitive)
{
    tlines body{"0"};
    AddHeaderLines(body);
    WriteDatabaseText(path, body, DeriveCipherKey("Secret"));
    const std::string before = ReadFile(path);
    EXPECT_EQ(Open("secret"), OpenResult::Rejected);
    EXPECT_EQ(ReadFile(path), before);
    // A refused attempt does not get in the way of a later one on the same fixture.
    EXPECT_EQ(Open("Secret"), OpenResult::Accepted);
    EXPECT_EQ(Lines(), tlines{"0"});
}

struct ShortFileCase
{
    const char* label;
    std::string bytes; // already enciphered
};

// OpenFixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ShortFiles : public OpenFixture, public ::testing::WithParamInterface<ShortFileCase>
{
};

TEST_P(ShortFiles, WithoutTwoLinesAreRejected)
{
    WriteFile(path, GetParam().bytes);
    EXPECT_EQ(Open("pw"), OpenResult::Rejected);
}

// An existing file without bytes is rejected, while a missing one is a new database. Seven bytes
// hold no whole block, and OneLine has a check line with no random line after it.
INSTANTIATE_TEST_SUITE_P(
    Cipher, ShortFiles,
    ::testing::Values(ShortFileCase{"Empty", ""}, ShortFileCase{"ShorterThanABlock", "1234567"},
                      ShortFileCase{"AllZeroText", EncipherText(std::string(40, '\0'), DeriveCipherKey("pw"))},
                      ShortFileCase{"OneLine", EncipherText(Md5Hex("x") + "\r\n", DeriveCipherKey("pw"))}),
    [](const auto& info) { return std::string(info.param.label); });

struct BeginningCase
{
    const char* label;
    std::string beginning; // deciphered
    // True when no continuation of the beginning could make a valid header. False does not mean a
    // match, just that more has to be read.
    bool cannotMatch;
};

class HeaderBeginnings : public ::testing::TestWithParam<BeginningCase>
{
};

// A wrong true here would refuse a good database, so the undecided beginnings matter as much as
// the refused ones.
TEST_P(HeaderBeginnings, AreRefusedOnlyWhenNothingThatFollowsCouldMatch)
{
    EXPECT_EQ(HeaderCannotMatch(GetParam().beginning), GetParam().cannotMatch);
}

// As long as the random line that AddHeaderLines makes.
const std::string kRandom(96, '7');

// A CR at the very end may be the first half of a CR LF, and a random line without its break may
// go on, so both stay undecided. A 33rd digit in the check line, or a finished random line with
// another digest, settles it: "8" after kRandom makes 97 characters whose digest is not the check
// line.
INSTANTIATE_TEST_SUITE_P(
    Cipher, HeaderBeginnings,
    ::testing::Values(BeginningCase{"Empty", "", false}, BeginningCase{"FewDigits", "0123abc", false},
                      BeginningCase{"UpperCaseDigit", "0123ABC", true},
                      BeginningCase{"ZeroByteInTheCheckLine", std::string("0123\0", 5), true},
                      BeginningCase{"LineBreakInTheCheckLine", "0123\r\n", true},
                      BeginningCase{"CheckLineUpToTheEnd", Md5Hex(kRandom), false},
                      BeginningCase{"CheckLineTooLong", Md5Hex(kRandom) + "0", true},
                      BeginningCase{"LoneCrAtTheEnd", Md5Hex(kRandom) + "\r", false},
                      BeginningCase{"RandomLineUnfinished", Md5Hex(kRandom) + "\r\n" + kRandom, false},
                      BeginningCase{"MatchWithCrLf", Md5Hex(kRandom) + "\r\n" + kRandom + "\r\n0", false},
                      BeginningCase{"MatchWithLf", Md5Hex(kRandom) + "\n" + kRandom + "\n", false},
                      BeginningCase{"MatchWithCr", Md5Hex(kRandom) + "\r" + kRandom + "\r", false},
                      BeginningCase{"OtherRandomLine", Md5Hex(kRandom) + "\r\n" + kRandom + "8\r\n", true},
                      // Read as a lone CR and an empty random line, this would match.
                      BeginningCase{"CrLfIsOneLineBreak", Md5Hex("") + "\r\n" + kRandom + "\r\n", true},
                      BeginningCase{"EmptyRandomLine", Md5Hex("") + "\n\n", false}),
    [](const auto& info) { return std::string(info.param.label); });

// A database file whose header lines end with `lineBreak`, whose random line is `random` and whose check
// line is its digest unless `check` is given, with a body of `bodyLines` numbered lines.
std::string LegacyFile(const std::string& lineBreak, const std::string& random, int bodyLines,
                       const char* check = nullptr)
{
    // A given check line replaces the digest and makes a header of the right shape that does not
    // match.
    std::string plain = (check ? std::string(check) : Md5Hex(random)) + lineBreak + random + lineBreak;
    // Body lines end with CR LF whatever the header uses, and their wording must stay the same as
    // in NumberedLines.
    for (int i = 0; i < bodyLines; ++i)
        plain += "line " + std::to_string(i) + "\r\n";
    return EncipherText(plain, DeriveCipherKey("pw"));
}

tlines NumberedLines(int count)
{
    tlines lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

struct LargeFileCase
{
    const char* label;
    std::string file;
    const char* password;
    OpenResult result;
};

class LargeFiles : public OpenFixture, public ::testing::WithParamInterface<LargeFileCase>
{
};

constexpr int kLargeBody = 20000; // about 230 KiB: the header is judged before the body is read

// Whatever the header is judged on first, the outcome is the one the whole file gives; a refused file
// leaves nothing of its deciphered text in the body.
TEST_P(LargeFiles, OpenAsTheWholeFileSays)
{
    WriteFile(path, GetParam().file);
    EXPECT_EQ(Open(GetParam().password), GetParam().result);
    // A refusal must also remove the lines that the fixture put into the body beforehand.
    EXPECT_EQ(Lines(), GetParam().result == OpenResult::Accepted ? NumberedLines(kLargeBody) : tlines{});
}

const std::string kLongRandom(100 * 1024, 'r'); // runs past the beginning that is judged first

// With the long random line the beginning holds no end of that line, so it cannot be refused yet.
// The two long cases look alike up to there, apart from the check line's digits, and are told
// apart once the whole line has been digested.
INSTANTIATE_TEST_SUITE_P(
    Cipher, LargeFiles,
    ::testing::Values(
        LargeFileCase{"CrLf", LegacyFile("\r\n", kRandom, kLargeBody), "pw", OpenResult::Accepted},
        LargeFileCase{"Lf", LegacyFile("\n", kRandom, kLargeBody), "pw", OpenResult::Accepted},
        LargeFileCase{"Cr", LegacyFile("\r", kRandom, kLargeBody), "pw", OpenResult::Accepted},
        LargeFileCase{"WrongPassword", LegacyFile("\r\n", kRandom, kLargeBody), "other", OpenResult::Rejected},
        LargeFileCase{"LongRandomLine", LegacyFile("\r\n", kLongRandom, kLargeBody), "pw", OpenResult::Accepted},
        LargeFileCase{"LongRandomLineOtherDigest",
                      LegacyFile("\r\n", kLongRandom, kLargeBody, "0123456789abcdef0123456789abcdef"), "pw",
                      OpenResult::Rejected}),
    [](const auto& info) { return std::string(info.param.label); });

// The body is a real section, and neither it nor the fixture's own lines may remain after the
// refusal.
TEST_F(OpenFixture, RejectedAttemptLeavesNoDecipheredLines)
{
    tlines body{"1", "secret section", "1:0", "0", "0", "0"};
    AddHeaderLines(body);
    WriteDatabaseText(path, body, DeriveCipherKey("Secret"));
    EXPECT_EQ(Open("secret"), OpenResult::Rejected);
    EXPECT_TRUE(Lines().empty());
}

// Bytes this process has read through system calls so far, as the kernel counts them.
std::optional<std::uint64_t> BytesReadSoFar()
{
    // The file holds pairs such as "rchar: 1234", so a name is read together with its colon. If it
    // cannot be opened, the loop does not run and nothing is returned.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return std::nullopt;
}

TEST_F(OpenFixture, HugeFileThatIsNoDatabaseIsRefusedFromItsBeginning)
{
    // Creates the file, since resize_file needs an existing one.
    WriteFile(path, "");
    std::filesystem::resize_file(path, 200 * 1024 * 1024); // sparse: no disk space is used
    const auto before = BytesReadSoFar();
    if (!before)
        GTEST_SKIP() << "the kernel does not count the bytes a process reads (/proc/self/io)";

    // The file is all zeros and bytes 4 to 7 of a block carry no mask, so the check line has a
    // zero byte at position 4 and cannot match whatever follows.
    EXPECT_EQ(Open("pw"), OpenResult::Rejected);

    // 1 MiB leaves room for the beginning of the file and for reading the counter itself, yet is
    // far below the 200 MiB of the file. Both counts are totals for the process, so their
    // difference is what was read in between.
    EXPECT_LT(*BytesReadSoFar() - *before, 1024u * 1024u) << "the whole file was read";
    EXPECT_TRUE(Lines().empty());
}

struct NotRegularCase
{
    const char* label;
    const char* linkTarget; // nothing: a FIFO
};

class NotRegularDatabases : public OpenFixture, public ::testing::WithParamInterface<NotRegularCase>
{
};

// A FIFO would wait for a writer at every press of OK, /dev/zero would fill the memory.
TEST_P(NotRegularDatabases, AreRefusedAtOnce)
{
    // The path is then a link, so the kind of file has to be judged on its target.
    if (GetParam().linkTarget)
        std::filesystem::create_symlink(GetParam().linkTarget, path);
    else
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Caught by hand rather than with EXPECT_THROW, because both the error code and the message
    // are checked.
    try
    {
        Open("pw");
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::invalid_argument);
        // The message must name the path and say what is wrong with it, not just carry the code.
        EXPECT_NE(std::string(error.what()).find("database file " + path + ", which is not a regular file"),
                  std::string::npos)
            << error.what();
    }
}

// /dev/null reads as an empty file, which would otherwise pass for a wrong password; here it has
// to be an error.
INSTANTIATE_TEST_SUITE_P(Cipher, NotRegularDatabases,
                         ::testing::Values(NotRegularCase{"Fifo", nullptr}, NotRegularCase{"DevZero", "/dev/zero"},
                                           NotRegularCase{"DevNull", "/dev/null"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WriteDatabaseText, TwoSavesOfTheSameStoreDiffer)
{
    const TempDir dir;
    const cipherKey key = DeriveCipherKey("pw");
    const tkarts karts{{0, 1, "A", {{"n", "v", 1}}, "", 0}};
    std::string files[2];
    for (auto& file : files)
    {
        tlines lines = StoreToLines(karts);
        AddHeaderLines(lines);
        WriteDatabaseText(dir.file("db.twk"), lines, key);
        // Both saves go to the same path, so the bytes are taken before the next one overwrites
        // them.
        file = ReadFile(dir.file("db.twk"));
        tlines read = SplitLines(DecipherText(file, key));
        // Takes off the header, the part that changes between saves, so that the body can be
        // compared with the store.
        ASSERT_TRUE(CheckHeaderLines(read));
        EXPECT_EQ(read, StoreToLines(karts));
    }
    // The store and key are the same, so the difference comes from the random line and the digest
    // made of it.
    EXPECT_NE(files[0], files[1]);
}
} // namespace
