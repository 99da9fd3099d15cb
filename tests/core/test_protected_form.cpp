/*
 * Checks the legacy and protected forms of the database file: key derivation, round trips, refusal
 * of wrong passwords and damaged bytes, and the layout of the protected header. Most tests take a
 * key from FastKey or DeriveCipherKey, write a body through WriteBody, then read it back with a
 * password through Open or with the key itself through ReadDatabaseWithKey. What both forms must
 * do is run once for each form by BothForms; damage and header tests start from one small
 * protected file whose size is known.
 */
#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/md5.h"
#include "core/protected_form.h"
#include "core/save.h"

#include "database_reading.h"
#include "reference_databases.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {
// The cheapest limits a reader accepts, so that tests which open hundreds of files stay quick.
constexpr std::uint32_t kFastOps = kMinOpsLimit;
constexpr std::uint32_t kFastMemKiB = kMinMemLimitKiB;

// Each call makes a new salt, so two keys from the same password differ. Tests that need the same
// key again must keep the first one or reopen the file.
ProtectedKey FastKey(std::string_view password)
{
    return NewProtectedKey(password, kFastOps, kFastMemKiB);
}

// The text may have at most 16 bytes, since the copy has no bound of its own; a shorter one is
// padded with zeros. Both salts in the reference table have exactly 16.
std::array<unsigned char, 16> SaltOf(std::string_view text)
{
    std::array<unsigned char, 16> salt{};
    std::copy(text.begin(), text.end(), salt.begin());
    return salt;
}

std::string Hex(const std::array<unsigned char, 32>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The high half of the byte comes first, so 0xd9 becomes "d9", matching the order of the
    // reference strings.
    for (const unsigned char byte : bytes)
        hex += {kDigits[byte >> 4], kDigits[byte & 0x0f]};
    return hex;
}

// Keys worked out beside this program with the reference Argon2 command-line tool (version 1.3,
// Argon2id, one lane, 32 bytes), e.g. `printf 'correct horse' | argon2 'tarnwick salt 16' -id -t 2 -k 64
// -p 1 -l 32 -r`: the same password, salt and limits must give the same key in any later build.
struct ReferenceKeyCase
{
    const char* label;
    std::string password;
    const char* salt;
    // The number of passes, -t on the command line; the memory limit below is -k, in KiB.
    std::uint32_t opsLimit;
    std::uint32_t memLimitKiB;
    const char* key;
};

class ReferenceKeys : public ::testing::TestWithParam<ReferenceKeyCase>
{
};

TEST_P(ReferenceKeys, MatchTheReferenceArgon2id)
{
    const ReferenceKeyCase& c = GetParam();
    const ProtectedKey key = DeriveProtectedKey(c.password, SaltOf(c.salt), c.opsLimit, c.memLimitKiB);
    EXPECT_EQ(Hex(key.key), c.key);
    EXPECT_EQ(key.salt, SaltOf(c.salt));
    EXPECT_EQ(key.opsLimit, c.opsLimit);
    EXPECT_EQ(key.memLimitKiB, c.memLimitKiB);
}

INSTANTIATE_TEST_SUITE_P(
    ProtectedForm, ReferenceKeys,
    ::testing::Values(ReferenceKeyCase{"Ascii", "correct horse", "tarnwick salt 16", 2, 64,
                                       "d9b993c0156b26d8c986f509d7434f491255d16317273b33e11f35a70b601f30"},
                      ReferenceKeyCase{"Cyrillic", "пароль", "sixteen byte slt", 1, 8,
                                       "1c5bb5e82a25e8e47f7598fda7b468355e0f71fec603dc63d9956c2f7db71031"}),
    [](const auto& info) { return std::string(info.param.label); });

// A store of arbitrary bytes (no line breaks where the store never has them), so both forms must carry
// every byte value through.
std::string RandomText(std::mt19937& random, std::size_t maxSize)
{
    std::string text(std::uniform_int_distribution<std::size_t>(0, maxSize)(random), '\0');
    for (char& c : text)
    {
        // Drawing again, rather than replacing the break with a fixed character, keeps the other
        // 254 byte values equally likely.
        do
            c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        while (c == '\r' || c == '\n');
    }
    return text;
}

tkarts RandomStore(std::mt19937& random)
{
    tkarts karts(std::uniform_int_distribution<std::size_t>(0, 12)(random));
    for (std::size_t i = 0; i < karts.size(); ++i)
    {
        tkart& section = karts[i];
        section.id = static_cast<std::int32_t>(i + 1);
        // The parent is 0 or the id of an earlier section, so the tree has no loops and no missing
        // parents. The first section (i = 0) can only get 0; the third, with id 3, gets 0, 1 or 2.
        section.parent = static_cast<std::int32_t>(std::uniform_int_distribution<std::size_t>(0, i)(random));
        section.name = RandomText(random, 40);
        section.expanded = static_cast<std::uint8_t>(random() % 2);
        // Up to three lines, of which some may be empty; the joined text must come back from the
        // file with the same number of lines.
        tlines notes(random() % 4);
        for (std::string& line : notes)
            line = RandomText(random, 30);
        section.notes = JoinLines(notes);
        section.fields.resize(random() % 5);
        for (tzapkart& field : section.fields)
            field = {RandomText(random, 20), RandomText(random, 60), static_cast<std::uint8_t>(random() % 256)};
    }
    return karts;
}

struct Place
{
    // Must stay declared before the path, whose initialiser uses it; members are initialised in
    // the order of declaration.
    TempDir dir;
    std::string path = dir.file("db.twk");
};

// Writes `body` with fresh header lines in the key's form.
void WriteBody(const std::string& path, const tlines& body, const DatabaseKey& key)
{
    // AddHeaderLines changes the lines it is given, so it works on a copy and the caller can still
    // compare with the body it passed.
    tlines lines = body;
    AddHeaderLines(lines);
    WriteDatabaseText(path, lines, key);
}

// Opened into a body that held lines before, so that a refused file is seen to leave none.
OpenedLines Open(const std::string& path, std::string_view password)
{
    // Opening an existing file must not mark it as modified, whether the password is accepted or
    // not.
    OpenedLines opened = OpenDatabaseLines(password, path, JoinLines({"left", "over"}));
    EXPECT_FALSE(opened.modified);
    return opened;
}

DatabaseKey KeyOfForm(DatabaseForm form, std::string_view password)
{
    // Both branches are turned into a DatabaseKey because the conditional operator needs a common
    // type. A legacy key depends on the password alone, while a protected one gets a new salt
    // here.
    return form == DatabaseForm::Legacy ? DatabaseKey(DeriveCipherKey(password)) : DatabaseKey(FastKey(password));
}

class BothForms : public ::testing::TestWithParam<DatabaseForm>
{
};

TEST_P(BothForms, EveryReferenceDatabaseRoundTrips)
{
    const auto databases = ReferenceDatabases();
    // Without this check an empty or misplaced folder would let the loop run zero times and the
    // test pass.
    ASSERT_GE(databases.size(), 4u) << "fewer reference databases than expected in " << Vectors();
    for (const auto& [name, path, password] : databases)
    {
        SCOPED_TRACE(name);
        const OpenedLines original = Open(path, password);
        ASSERT_EQ(original.result, OpenResult::Accepted);

        const Place place;
        const DatabaseKey key = KeyOfForm(GetParam(), password);
        WriteBody(place.path, original.lines, key);
        const OpenedLines again = Open(place.path, password);
        ASSERT_EQ(again.result, OpenResult::Accepted);
        // For the protected form this holds only if the key was derived again from the salt and
        // limits stored in the file, since a new salt would give a different key.
        EXPECT_EQ(again.key, key);
        EXPECT_EQ(again.lines, original.lines);

        // The second way in, with a ready key and no password, must give the same lines. The
        // header lines that WriteBody added may not appear in either result.
        PlainBody withKey;
        EXPECT_TRUE(ReadDatabaseWithKey(place.path, key, withKey));
        EXPECT_EQ(SplitLines(withKey.text()), original.lines);
    }
}

TEST_P(BothForms, RandomStoresRoundTrip)
{
    // The fixed seed repeats the same stores on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20261216);
    const Place place;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        const tkarts karts = RandomStore(random);
        // The added letter means the password is never empty, even when the random part is.
        const std::string password = RandomText(random, 12) + "p";
        const DatabaseKey key = KeyOfForm(GetParam(), password);
        // Every round saves over the same path, so all but the first also replace a file written
        // with another password.
        SaveDatabase(karts, SplitDatabasePath(place.path), key);
        const OpenedLines opened = Open(place.path, password);
        ASSERT_EQ(opened.result, OpenResult::Accepted);
        EXPECT_EQ(opened.key.form(), GetParam());
        tkarts back;
        LinesToStore(opened.lines, back);
        EXPECT_EQ(back, karts);
    }
}

TEST_P(BothForms, WrongPasswordIsRejectedAndLeavesNothingBehind)
{
    const Place place;
    WriteBody(place.path, {"1", "secret section", "1:0", "0", "0", "0"}, KeyOfForm(GetParam(), "right"));
    const std::string before = ReadFile(place.path);
    // The password differs only in the case of one letter.
    const OpenedLines opened = Open(place.path, "Right");
    EXPECT_EQ(opened.result, OpenResult::Rejected);
    EXPECT_TRUE(opened.lines.empty());
    // The form is still reported on a refusal, because it can be told without the right password.
    EXPECT_EQ(opened.key.form(), GetParam());
    EXPECT_EQ(ReadFile(place.path), before);
}

INSTANTIATE_TEST_SUITE_P(ProtectedForm, BothForms, ::testing::Values(DatabaseForm::Legacy, DatabaseForm::Protected),
                         [](const auto& info) {
                             return std::string(info.param == DatabaseForm::Legacy ? "Legacy" : "Protected");
                         });

// A small protected file: the empty store, 57 + 135 + 16 bytes.
struct SmallProtectedFile : ::testing::Test
{
    Place place;
    DatabaseKey key{FastKey("pw")};
    std::string file;

    void SetUp() override
    {
        // An empty store is the single line "0"; with the header lines its text takes 135 bytes,
        // so the file has 57 + 135 + 16 = 208. The tests below use fixed offsets into it.
        WriteBody(place.path, {"0"}, key);
        file = ReadFile(place.path);
        ASSERT_EQ(file.size(), kProtectedHeaderSize + 135 + kProtectedTagSize);
    }
};

TEST_F(SmallProtectedFile, AnyChangedByteIsRejectedAndTheFileIsLeftAsItWas)
{
    // Both the lowest and the highest bit of each of the 208 bytes are flipped in turn, which
    // makes 416 damaged files. Opening one may cost a key derivation, which is why the key uses
    // the cheapest limits.
    for (std::size_t at = 0; at < file.size(); ++at)
        for (const unsigned char mask : {0x01, 0x80})
        {
            SCOPED_TRACE("byte " + std::to_string(at) + " mask " + std::to_string(mask));
            std::string damaged = file;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            WriteFile(place.path, damaged);
            const OpenedLines opened = Open(place.path, "pw");
            EXPECT_EQ(opened.result, OpenResult::Rejected);
            EXPECT_TRUE(opened.lines.empty());
            PlainBody body;
            std::string heldBefore = "left\r\n";
            // The body holds text beforehand, so the check for emptiness shows that a refusal
            // clears it and not just that nothing was added.
            body.Keep(heldBefore, 0);
            EXPECT_FALSE(ReadDatabaseWithKey(place.path, key, body));
            EXPECT_TRUE(body.empty());
            EXPECT_EQ(ReadFile(place.path), damaged);
        }
}

TEST_F(SmallProtectedFile, ACutOrALengthenedFileIsRejected)
{
    // One byte short, one byte too long, and 72 bytes, which is one less than the 57 + 16 that
    // header and tag need by themselves.
    for (const std::string& damaged : {file.substr(0, file.size() - 1), file + '\0', file.substr(0, 72)})
    {
        WriteFile(place.path, damaged);
        EXPECT_EQ(Open(place.path, "pw").result, OpenResult::Rejected) << damaged.size() << " bytes";
    }
}

TEST_F(SmallProtectedFile, HeaderHoldsMagicVersionLimitsAndSaltAtTheirPlaces)
{
    // The header is magic (8 bytes), version (1), passes (4), memory in KiB (4), salt (16) and
    // nonce (24), 57 in all. The two limits are little-endian, so 01 00 00 00 is 1 pass and 08 00
    // 00 00 is 8 KiB.
    EXPECT_EQ(file.substr(0, 8), "TARNWICK");
    EXPECT_EQ(file[8], '\x01');
    EXPECT_EQ(file.substr(9, 4), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(file.substr(13, 4), std::string("\x08\x00\x00\x00", 4));
    EXPECT_EQ(file.substr(17, 16), std::string(key.protectedKey().salt.begin(), key.protectedKey().salt.end()));
}

TEST_F(SmallProtectedFile, EverySaveHasAFreshNonceAndTheSameSaltAndLimits)
{
    WriteBody(place.path, {"0"}, key);
    const std::string second = ReadFile(place.path);
    // The first 33 bytes (8 + 1 + 4 + 4 + 16) end with the salt and depend only on the key; the
    // next 24 are the nonce. Saving the same text with the same key must still change the nonce,
    // as a repeated one would break the encryption.
    EXPECT_EQ(second.substr(0, 33), file.substr(0, 33));
    EXPECT_NE(second.substr(33, 24), file.substr(33, 24));
}

TEST_F(SmallProtectedFile, TheLegacyReaderFailsItsHeaderCheck)
{
    // Bytes 4 to 7 of every block pass the legacy cipher unchanged, and the magic puts capital letters
    // there, which no check line holds: whatever the password, the header cannot match.
    for (const char* password : {"pw", "other", "пароль"})
    {
        tlines lines = SplitLines(DecipherText(file, DeriveCipherKey(password)));
        // The reader's full check of the split lines and the quicker test on the deciphered text
        // have to agree that this is no legacy file.
        EXPECT_FALSE(CheckHeaderLines(lines)) << password;
        EXPECT_TRUE(HeaderCannotMatch(DecipherText(file, DeriveCipherKey(password)))) << password;
    }
}

TEST_F(SmallProtectedFile, AKeyOnlyOpensFilesOfItsOwnFormSaltAndLimits)
{
    PlainBody body;
    EXPECT_TRUE(ReadDatabaseWithKey(place.path, key, body));
    EXPECT_EQ(SplitLines(body.text()), tlines{"0"});
    EXPECT_FALSE(ReadDatabaseWithKey(place.path, DeriveCipherKey("pw"), body));
    // The password and limits are the same, but FastKey draws a new salt and so gives a key that
    // cannot open this file.
    EXPECT_FALSE(ReadDatabaseWithKey(place.path, DatabaseKey(FastKey("pw")), body)) << "another salt";

    // Replaces the protected file with a legacy one under the same password, so only the form
    // differs from what the key expects.
    WriteBody(place.path, {"0"}, DeriveCipherKey("pw"));
    EXPECT_FALSE(ReadDatabaseWithKey(place.path, key, body)) << "a legacy file";
}

TEST_F(SmallProtectedFile, BytesInMemoryOpenExactlyAsTheFileOnDisk)
{
    const DatabaseKey legacy = DeriveCipherKey("pw");
    // A copy is taken before the next write replaces the file at the same path.
    const std::string protectedFile = file;
    WriteBody(place.path, {"0"}, legacy);
    const std::string legacyFile = ReadFile(place.path);
    // Holds references to save copying, so the files and keys named in the table must be local
    // variables that outlive the loop.
    struct Case
    {
        const char* label;
        const std::string& file;
        const DatabaseKey& key;
        bool opens;
    };
    const DatabaseKey otherSalt(FastKey("pw"));
    for (const Case& c :
         {Case{"protected, its key", protectedFile, key, true},
          Case{"protected, another salt", protectedFile, otherSalt, false},
          Case{"protected, legacy key", protectedFile, legacy, false},
          Case{"legacy, its key", legacyFile, legacy, true}, Case{"legacy, protected key", legacyFile, key, false}})
    {
        SCOPED_TRACE(c.label);
        // Each case reads from its own copy, because the same two files serve several cases and
        // must reach each one unchanged.
        std::string bytes = c.file;
        PlainBody body;
        EXPECT_EQ(ReadDatabaseBytesWithKey(bytes, c.key, body), c.opens);
        EXPECT_EQ(SplitLines(body.text()), c.opens ? tlines{"0"} : tlines{});
    }
}

// Header fields changed to values no writer uses: the header is refused before any key derivation.
struct HeaderCase
{
    const char* label;
    std::size_t at;
    std::string bytes;
};

class RefusedHeaders : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(RefusedHeaders, AreNotReadAsAHeader)
{
    // The header is first shown to be readable, so the later refusal can only come from the
    // changed field. The replacement is as long as what it overwrites, which keeps the file size
    // and the other fields as they were.
    std::string file = SealProtectedText("x", FastKey("pw"));
    ASSERT_TRUE(ReadProtectedHeader(file));
    file.replace(GetParam().at, GetParam().bytes.size(), GetParam().bytes);
    EXPECT_FALSE(ReadProtectedHeader(file));
}

// The limits are little-endian: 11 00 00 00 is 17 passes, and 01 00 10 00 is 1048577 KiB, one more
// than the 1048576 in a GiB. Values holding NUL bytes are given an explicit length so that they
// are not cut short.
INSTANTIATE_TEST_SUITE_P(ProtectedForm, RefusedHeaders,
                         ::testing::Values(HeaderCase{"OtherMagic", 0, "tARNWICK"},
                                           HeaderCase{"Version0", 8, std::string(1, '\0')},
                                           HeaderCase{"Version2", 8, "\x02"},
                                           HeaderCase{"NoPasses", 9, std::string(4, '\0')},
                                           HeaderCase{"SeventeenPasses", 9, std::string("\x11\x00\x00\x00", 4)},
                                           HeaderCase{"SevenKiB", 13, std::string("\x07\x00\x00\x00", 4)},
                                           HeaderCase{"OverOneGiB", 13, std::string("\x01\x00\x10\x00", 4)}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ProtectedForm, AFileTooShortForHeaderAndTagHasNoHeader)
{
    // An empty text gives the shortest possible file, 57 + 16 = 73 bytes; at 72 there is no room
    // for both parts and no header is reported.
    const std::string file = SealProtectedText("", FastKey("pw"));
    ASSERT_EQ(file.size(), kProtectedHeaderSize + kProtectedTagSize);
    EXPECT_TRUE(ReadProtectedHeader(file));
    EXPECT_FALSE(ReadProtectedHeader(file.substr(0, file.size() - 1)));
}

// The protected form is chosen for a new database by the window, with the second entry of its password.
TEST(ProtectedForm, ANewDatabaseStartsInTheLegacyForm)
{
    const Place place;
    DatabaseKey key;
    PlainBody body;
    bool modified = false;
    // Nothing exists at the path yet, so there is no password to check, and the new database
    // counts as modified from the start.
    EXPECT_EQ(OpenDatabaseFile("new", place.path, key, body, modified), OpenResult::NewDatabase);
    EXPECT_TRUE(modified);
    EXPECT_EQ(key.form(), DatabaseForm::Legacy);
    EXPECT_EQ(key, DatabaseKey(DeriveCipherKey("new")));
}

TEST(ProtectedForm, ANewProtectedKeyHasTheDefaultLimitsAndItsOwnSalt)
{
    const ProtectedKey first = NewProtectedKey("pw");
    const ProtectedKey second = NewProtectedKey("pw");
    EXPECT_EQ(first.opsLimit, kDefaultOpsLimit);
    EXPECT_EQ(first.memLimitKiB, kDefaultMemLimitKiB);
    EXPECT_NE(first.salt, second.salt);
    // The passwords are equal, so the keys can differ only through their salts.
    EXPECT_NE(first.key, second.key);
}

TEST(DatabaseKeys, GiveOnlyTheMaterialOfTheirForm)
{
    const DatabaseKey legacy = DeriveCipherKey("pw");
    const DatabaseKey sealed{FastKey("pw")};
    EXPECT_EQ(legacy.legacy(), DeriveCipherKey("pw"));
    // Asking for the other form's material throws instead of returning an empty key, so a caller
    // has to check form() first.
    EXPECT_THROW(legacy.protectedKey(), std::logic_error);
    EXPECT_THROW(sealed.legacy(), std::logic_error);
    EXPECT_NE(legacy, sealed);
    // Equality goes by the key material: a new DatabaseKey built from the same protected key
    // compares equal to the first.
    EXPECT_EQ(sealed, DatabaseKey(sealed.protectedKey()));
}
} // namespace
