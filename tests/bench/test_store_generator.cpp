/*
 * Checks GenerateStore from two sides: the shape of a store of 3000 sections, and its
 * repeatability for one seed together with a round trip through StoreToLines and LinesToStore. The
 * helpers judge single texts; the first test passes them each section name, field name and field
 * value.
 */
#include "store_generator.h"

#include "core/text_layout.h"

#include <gtest/gtest.h>

namespace {
// Letters count once each, so a Cyrillic letter (two bytes) cannot hide a cut in the middle.
bool IsWholeUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Looks at a lead byte and the byte after it: D0 9D passes, while D0 at the end or before
        // a plain "a" fails.
        if (byte >= 0xC0 && (i + 1 >= text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80))
            return false;
    }
    return true;
}

void ExpectGeneratedText(const std::string& text, const char* what)
{
    EXPECT_GE(text.size(), 5u) << what;
    // Sizes are in bytes, so 60 holds at most 30 Cyrillic letters.
    EXPECT_LE(text.size(), 60u) << what;
    EXPECT_TRUE(IsWholeUtf8(text)) << what << ": " << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << what;
}

TEST(GenerateStore, GivesASoundStoreOfTheDescribedShape)
{
    const tkarts karts = GenerateStore(3000);
    ASSERT_EQ(karts.size(), 3000u);
    std::vector<int> depth;
    bool cyrillic = false;
    bool nested = false;
    for (std::size_t p = 0; p < karts.size(); ++p)
    {
        const tkart& section = karts[p];
        ASSERT_EQ(section.id, static_cast<std::int32_t>(p + 1));
        ASSERT_GE(section.parent, 0);
        ASSERT_LT(section.parent, section.id);
        // A parent's depth is already known, because its id is smaller; id 1 sits at index 0. Top
        // sections have depth 0, so depth 5 is the sixth level.
        depth.push_back(section.parent == 0 ? 0 : depth[static_cast<std::size_t>(section.parent) - 1] + 1);
        EXPECT_LE(depth.back(), 5) << "more than six levels at id " << section.id;
        nested = nested || depth.back() == 5;
        EXPECT_NE(section.parent, 1) << "section 1 must stay a leaf";
        ExpectGeneratedText(section.name, "name");
        EXPECT_GE(section.fields.size(), 1u);
        EXPECT_LE(section.fields.size(), 8u);
        for (const tzapkart& field : section.fields)
        {
            ExpectGeneratedText(field.name, "field name");
            ExpectGeneratedText(field.value, "field value");
            // D0 is the first UTF-8 byte of the Russian capitals and of the small letters up to
            // "п".
            cyrillic = cyrillic || field.value.find("\xD0") != std::string::npos;
        }
        const tlines notes = SplitLines(section.notes);
        EXPECT_LE(notes.size(), 5u);
        EXPECT_EQ(JoinLines(notes), section.notes) << "notes are kept as the loader leaves them";
    }
    EXPECT_TRUE(cyrillic);
    EXPECT_TRUE(nested);
}

TEST(GenerateStore, IsTheSameForTheSameSeedAndReadsBackFromItsText)
{
    const tkarts karts = GenerateStore(500, 7);
    EXPECT_EQ(GenerateStore(500, 7), karts);
    // Without this, a generator that ignored its seed would pass.
    EXPECT_NE(GenerateStore(500, 8), karts);
    tkarts read;
    LinesToStore(StoreToLines(karts), read);
    EXPECT_EQ(read, karts);
}
} // namespace
