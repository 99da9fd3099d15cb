// The body text written straight from the store, and the files sealed from it, against the list of lines
// that the format was first written with: StoreToLines, JoinLines and the two ciphers over a copy.
#include "core/store_text.h"

#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/protected_form.h"
#include "core/save.h"
#include "core/text_layout.h"
#include "support.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stdexcept>

namespace {
// Every kind of line the body has, and the notes' breaks that the lines change: lone CR, lone LF, CR LF,
// empty lines, breaks at either end; ids and parents as a damaged file may hold them, any attribute byte.
tkarts AwkwardStore()
{
    return {
        {0, 1, "Почта", {{"login", "ivan", 0}, {"", "", 255}}, "a\rb\nc\r\nd", 1},
        {1, 2, "", {}, "\r\n\r\n", 0},
        {-7, 2147483647, "x", {{"n", "v", 3}}, "\n", 2},
        {0, -2147483647 - 1, "tail\r", {}, "ends with a break\r", 0},
        {0, 5, "", {}, "", 1},
    };
}

// A store large enough to take many blocks of every size: notes of 0 to 40 lines with mixed breaks, names and
// values of 0 to 300 bytes, so every length of the last cipher block comes up.
tkarts LargeStore(std::size_t sections)
{
    std::mt19937 random(20240611);
    const auto text = [&](std::size_t most) {
        std::string made(random() % (most + 1), 'a');
        for (char& c : made)
            c = static_cast<char>('a' + random() % 26);
        return made;
    };
    static constexpr const char* kBreaks[] = {"\r\n", "\n", "\r"};
    tkarts karts(sections);
    for (std::size_t i = 0; i < sections; ++i)
    {
        tkart& section = karts[i];
        section.id = static_cast<std::int32_t>(i + 1);
        section.parent = static_cast<std::int32_t>(random() % (i + 1));
        section.name = text(40);
        section.fields.resize(random() % 8);
        for (tzapkart& field : section.fields)
            field = {text(20), text(300), static_cast<std::uint8_t>(random() % 4)};
        for (std::size_t line = random() % 41; line > 0; --line)
            section.notes += text(60) + kBreaks[random() % 3];
        section.expanded = static_cast<std::uint8_t>(random() % 2);
    }
    return karts;
}

std::string StoreText(const tkarts& karts)
{
    std::string text;
    AppendStoreText(karts, text);
    return text;
}

struct StoreCase
{
    const char* name;
    tkarts karts;
};

class StoreTextCase : public ::testing::TestWithParam<StoreCase>
{
};

TEST_P(StoreTextCase, IsTheJoinedListOfLinesInSizeAndBytes)
{
    const tkarts& karts = GetParam().karts;
    const std::string expected = JoinLines(StoreToLines(karts));
    EXPECT_EQ(StoreTextSize(karts), expected.size());
    EXPECT_EQ(StoreText(karts), expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTextCase,
                         ::testing::Values(StoreCase{"Empty", {}}, StoreCase{"Awkward", AwkwardStore()},
                                           StoreCase{"Large", LargeStore(3000)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two header lines at the start of a plain text, as SealDatabaseText expects them in its list.
tlines HeaderLinesOf(std::string_view plain)
{
    TextLines lines(plain);
    const std::string check(lines.Next());
    return {check, std::string(lines.Next())};
}

// The file the list of lines gives for the header lines the new file drew, `leading` and the store.
tlines OldLines(std::string_view plain, const tlines& leading, const tkarts& karts)
{
    tlines lines = HeaderLinesOf(plain);
    lines.insert(lines.end(), leading.begin(), leading.end());
    const tlines body = StoreToLines(karts);
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

// A legacy file has no randomness but the header lines: with those taken from it, the old path's bytes
// must be the same to the last fill byte.
void ExpectLegacyFileAsBefore(const std::string& file, const cipherKey& key, const tlines& leading, const tkarts& karts)
{
    std::string plain = file;
    DecipherInPlace(plain, key);
    EXPECT_EQ(file, EncipherText(JoinLines(OldLines(plain, leading, karts)), key));
}

TEST(SealStoreFile, GivesTheLegacyBytesOfTheListOfLinesWithAndWithoutLeadingLines)
{
    const cipherKey key = DeriveCipherKey("пароль");
    for (const tkarts& karts : {tkarts{}, AwkwardStore(), LargeStore(2000)})
    {
        ExpectLegacyFileAsBefore(SealStoreFile(karts, key), key, {}, karts);
        ExpectLegacyFileAsBefore(SealStoreFile(karts, key, {"label", ""}), key, {"label", ""}, karts);
    }
}

TEST(SealStoreFile, SealsTheProtectedTextOfTheListOfLinesInPlace)
{
    const ProtectedKey key = NewProtectedKey("пароль", kMinOpsLimit, kMinMemLimitKiB);
    const tkarts karts = LargeStore(2000);
    const std::string file = SealStoreFile(karts, DatabaseKey(key), {"label"});
    // The nonce is fresh at every seal, so the bytes are compared through it: the file opens under the
    // key (the tag covers the header and the text) to exactly the old path's text, and its header is the
    // one a seal of that text gives, but for the nonce.
    const std::optional<std::string> plain = OpenProtectedText(file, key);
    ASSERT_TRUE(plain);
    const std::string oldPlain = JoinLines(OldLines(*plain, {"label"}, karts));
    EXPECT_EQ(*plain, oldPlain);
    const std::string oldFile = SealProtectedText(oldPlain, key);
    ASSERT_EQ(file.size(), oldFile.size());
    constexpr std::size_t kNonceSize = 24;
    const std::size_t nonceAt = kProtectedHeaderSize - kNonceSize;
    EXPECT_EQ(file.substr(0, nonceAt), oldFile.substr(0, nonceAt));
}

TEST(SealableText, RefusesToSealATextOfAnotherSizeThanReserved)
{
    const DatabaseKey key(DeriveCipherKey("pw"));
    for (const std::size_t written : {std::size_t{3}, std::size_t{5}})
    {
        SealableText text(4, key);
        text.Buffer().append(written, 'x');
        EXPECT_THROW(std::move(text).Seal(), std::logic_error) << written;
    }
}

TEST(SaveDatabase, WritesTheLargeStoreAsTheListOfLinesDid)
{
    TempDir dir;
    const DatabasePath db = SplitDatabasePath(dir.file("large.twk"));
    const cipherKey key = DeriveCipherKey("пароль");
    const tkarts karts = LargeStore(3000);
    SaveDatabase(karts, db, key);
    ExpectLegacyFileAsBefore(ReadFile(db.dbPath), key, {}, karts);
}

TEST(LaidOutBodyDigest, IsTheDigestOfTheLinesEvenWhereALineHoldsABreak)
{
    const tkarts karts = AwkwardStore();
    EXPECT_EQ(LaidOutBodyDigest(StoreText(karts)), BodyDigest(StoreToLines(karts)));
    EXPECT_NE(LaidOutBodyDigest("a\r\n"), LaidOutBodyDigest("b\r\n"));
}
} // namespace
