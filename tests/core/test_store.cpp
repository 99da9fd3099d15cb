/*
 * Checks the operations on the section store, a vector in which a section's id is its position
 * plus one and parents are named by id, with 0 for the top level. Adding and deleting must keep
 * that numbering, so deletion gets the most attention: fixed cases first, then thousands of random
 * stores compared with a slow reference implementation in this file. The remaining tests cover the
 * fields of a card, the texts, the expanded flag, the attributes and the lookup by id. Most of
 * them build a small store from rows, apply an operation and compare whole records, which also
 * exposes changes where none belong.
 */
#include "core/store.h"

#include "store_rows.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

// GoogleTest finds this overload by argument-dependent lookup, so it stands at global scope and
// not in the unnamed namespace below. It keeps failure messages short by giving the number of
// fields instead of their contents.
void PrintTo(const tkart& section, std::ostream* out)
{
    *out << "{" << section.id << ":" << section.parent << " \"" << section.name << "\" " << section.fields.size()
         << " fields}";
}

namespace {

// Deletion exactly as its steps are laid down: one record copied and one scan of the rest per step.
void ReferenceDeleteSection(tkarts& karts, std::int32_t d)
{
    // The id must lie in 1..n, since it is used as an index without a check; 0 would wrap round to
    // a huge position.
    const std::size_t n = karts.size();
    karts[static_cast<std::size_t>(d) - 1].fields.clear();
    // Written as i + 2 <= n because n - 2 would wrap round for a store of one section.
    for (std::size_t i = static_cast<std::size_t>(d) - 1; i + 2 <= n; ++i)
    {
        karts[i] = karts[i + 1];
        // The id the record had before the move. Deleting 2 from A1, B2, C3, D4 (parent 3), E5
        // (parent 4) first moves C with m = 3, so D's parent becomes 2; then D moves with m = 4,
        // so E's parent becomes 3.
        const std::int32_t m = karts[i].id;
        // Only records behind the moved one are scanned. With repeated or unordered ids a parent
        // can be lowered in more than one step or missed altogether, and the real function has to
        // give the same result.
        for (std::size_t j = i + 2; j < n; ++j)
            if (karts[j].parent == m)
                --karts[j].parent;
        --karts[i].id;
    }
    karts[n - 1].fields.clear();
    karts.pop_back();
}

TEST(AddSection, OnAnEmptyStoreCreatesSectionOne)
{
    tkarts karts;
    EXPECT_EQ(AddSection(karts, 0), 1);
    ASSERT_EQ(karts.size(), 1u);
    // A new section is not blank: it has a default name and a card with one empty field.
    const tkart expected{0, 1, "Новый", {tzapkart{}}, "", 0};
    EXPECT_EQ(karts[0], expected);
}

TEST(AddSection, AppendsWithTheGivenParentAndLeavesOthersAlone)
{
    tkarts karts = StoreFromRows({{1, 0, "A"}, {2, 1, "B"}});
    const tkarts before = karts;
    // A sibling of top-level A passes A's parent 0; a child of B passes B's id.
    EXPECT_EQ(AddSection(karts, karts[0].parent), 3);
    EXPECT_EQ(AddSection(karts, 2), 4);
    ASSERT_EQ(karts.size(), 4u);
    EXPECT_EQ(karts[2].parent, 0);
    EXPECT_EQ(karts[3].parent, 2);
    EXPECT_EQ(karts[3].id, 4);
    // The old records are compared in full, so a change to any of their texts or numbers would
    // show as well.
    EXPECT_EQ(tkarts(karts.begin(), karts.begin() + 2), before);
}

struct DeleteCase
{
    const char* label;
    std::vector<SectionRow> before;
    // Ids outside the store are allowed here, and must leave it as it was.
    std::int32_t id;
    std::vector<SectionRow> after;
};

class DeleteSectionCases : public ::testing::TestWithParam<DeleteCase>
{
};

TEST_P(DeleteSectionCases, LeavesTheExpectedStore)
{
    const DeleteCase& c = GetParam();
    tkarts karts = StoreFromRows(c.before);
    DeleteSection(karts, c.id);
    // Records keep their own texts and cards; only ids and parents are renumbered.
    EXPECT_EQ(karts, StoreFromRows(c.after));
}

// In WorkedExample section 2 goes, so C, D and E take the ids 2, 3 and 4; D's parent falls from 3
// to 2 and E's from 4 to 3, while C stays at the top level with 0. In SmallerParentsStay D's
// parent 1 lies ahead of the deleted section 3 and keeps its number.
INSTANTIATE_TEST_SUITE_P(
    Store, DeleteSectionCases,
    ::testing::Values(
        DeleteCase{"WorkedExample",
                   {{1, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}, {4, 3, "D"}, {5, 4, "E"}},
                   2,
                   {{1, 0, "A"}, {2, 0, "C"}, {3, 2, "D"}, {4, 3, "E"}}},
        DeleteCase{"LastSectionMovesNothing", {{1, 0, "A"}, {2, 1, "B"}, {3, 2, "C"}}, 3, {{1, 0, "A"}, {2, 1, "B"}}},
        DeleteCase{"OnlySection", {{1, 0, "A"}}, 1, {}},
        DeleteCase{"FirstSectionMovesEverything",
                   {{1, 0, "A"}, {2, 0, "B"}, {3, 2, "C"}, {4, 3, "D"}, {5, 0, "E"}},
                   1,
                   {{1, 0, "B"}, {2, 1, "C"}, {3, 2, "D"}, {4, 0, "E"}}},
        DeleteCase{"SmallerParentsStay",
                   {{1, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}, {4, 1, "D"}},
                   3,
                   {{1, 0, "A"}, {2, 1, "B"}, {3, 1, "D"}}},
        DeleteCase{"ChildOfSectionOne", {{1, 0, "A"}, {2, 1, "B"}, {3, 1, "C"}}, 2, {{1, 0, "A"}, {2, 1, "C"}}},
        DeleteCase{"ParentsOfSeveralLevelsBehind",
                   {{1, 0, "A"}, {2, 0, "B"}, {3, 2, "C"}, {4, 3, "D"}, {5, 2, "E"}, {6, 4, "F"}},
                   1,
                   {{1, 0, "B"}, {2, 1, "C"}, {3, 2, "D"}, {4, 1, "E"}, {5, 3, "F"}}},
        DeleteCase{"IdZeroIsNoSection", {{1, 0, "A"}, {2, 1, "B"}}, 0, {{1, 0, "A"}, {2, 1, "B"}}},
        DeleteCase{"IdPastTheEndIsNoSection", {{1, 0, "A"}, {2, 1, "B"}}, 3, {{1, 0, "A"}, {2, 1, "B"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The next id follows from the size of the store, with no counter that remembers deleted sections.
TEST(DeleteSection, OfTheOnlySectionLetsTheNextAddStartAtOne)
{
    tkarts karts;
    AddSection(karts, 0);
    DeleteSection(karts, 1);
    EXPECT_TRUE(karts.empty());
    EXPECT_EQ(AddSection(karts, 0), 1);
}

// The added child is the last record, so nothing moves up and no parent needs correcting.
TEST(DeleteSection, UndoesAddingAChildOfTheLastSection)
{
    tkarts karts = StoreFromRows({{1, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}});
    const tkarts before = karts;
    const int child = AddSection(karts, 3);
    DeleteSection(karts, child);
    EXPECT_EQ(karts, before);
}

// Sound stores, and stores a damaged or hand-made file can give: repeated ids, ids out of order,
// parents naming later, missing or the own section, negative numbers.
tkarts RandomStore(std::mt19937& random, bool damaged)
{
    // At least one section, so there is always a valid id to delete and a position to damage.
    const int n = std::uniform_int_distribution<int>(1, 14)(random);
    tkarts karts;
    for (int p = 0; p < n; ++p)
    {
        tkart section;
        section.id = p + 1;
        // The parent is 0 or the id of an earlier section, because the section at position p has
        // id p + 1. That makes the store sound until it is damaged.
        section.parent = std::uniform_int_distribution<int>(0, p)(random);
        // Name, fields and notes carry the original position, so a record that ends up with
        // another's texts is noticed even after renumbering.
        section.name = std::to_string(p);
        section.fields.resize(std::uniform_int_distribution<std::size_t>(0, 2)(random), {section.name, "v", 7});
        section.notes = section.name + "\r\n";
        karts.push_back(std::move(section));
    }
    if (!damaged)
        return karts;
    auto position = [&] { return static_cast<std::size_t>(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Reaches past both ends of the valid ids, so it can give negative numbers, 0 and ids of no
    // section.
    auto anyNumber = [&] { return std::uniform_int_distribution<std::int32_t>(-3, n + 3)(random); };
    const int damages = std::uniform_int_distribution<int>(1, 4)(random);
    // Damages can pile up on one section, and a repeated id or a swap may pick the same section
    // twice and change nothing.
    for (int k = 0; k < damages; ++k)
    {
        tkart& victim = karts[position()];
        switch (std::uniform_int_distribution<int>(0, 6)(random))
        {
        case 0:
            victim.id = karts[position()].id;
            break;
        case 1:
            std::swap(victim.id, karts[position()].id);
            break;
        case 2:
            // The lower bound cannot pass the upper one, as the distribution requires: ids start
            // at no more than n, and the other damages give at most n + 3.
            victim.parent = std::uniform_int_distribution<std::int32_t>(victim.id, n + 3)(random);
            break;
        case 3:
            victim.parent = victim.id;
            break;
        case 4:
            victim.parent = -std::uniform_int_distribution<std::int32_t>(1, 3)(random);
            break;
        case 5:
            victim.id = anyNumber();
            break;
        default:
            victim.parent = anyNumber();
            break;
        }
    }
    return karts;
}

// The parameter says whether the random stores are damaged.
class DeleteSectionAgainstReference : public ::testing::TestWithParam<bool>
{
};

TEST_P(DeleteSectionAgainstReference, GivesIdenticalStores)
{
    const bool damaged = GetParam();
    // Fixed seeds make a failing round come up again on the next run, and each kind of store has
    // its own sequence.
    std::mt19937 random(damaged ? 20240611u : 19871003u);
    for (int round = 0; round < 20000; ++round)
    {
        const tkarts before = RandomStore(random, damaged);
        // Drawn from 1 to the size of the store, because the reference has no check for other ids.
        const auto id =
            std::uniform_int_distribution<std::int32_t>(1, static_cast<std::int32_t>(before.size()))(random);
        tkarts expected = before;
        ReferenceDeleteSection(expected, id);
        tkarts actual = before;
        DeleteSection(actual, id);
        // Stops at the first difference, and prints the store and the id needed to repeat it by
        // hand.
        ASSERT_EQ(actual, expected) << "round " << round << ", deleting " << id << " from "
                                    << ::testing::PrintToString(before);
    }
}

INSTANTIATE_TEST_SUITE_P(Store, DeleteSectionAgainstReference, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DamagedStores" : "SoundStores"; });

struct RemoveFieldCase
{
    const char* label;
    std::vector<tzapkart> before;
    // Position in the card, counted from 0, unlike section ids, which start at 1.
    int k;
    std::vector<tzapkart> after;
};

class RemoveFieldCases : public ::testing::TestWithParam<RemoveFieldCase>
{
};

TEST_P(RemoveFieldCases, LeavesTheExpectedCard)
{
    const RemoveFieldCase& c = GetParam();
    tkarts karts = StoreFromRows({{1, 0, "A"}});
    karts[0].fields = c.before;
    RemoveField(karts, 1, c.k);
    EXPECT_EQ(karts[0].fields, c.after);
}

// Each field has its own attribute, so a removal that moved the texts but left the attributes
// behind would be caught.
const tzapkart kF0{"f0", "v0", 1};
const tzapkart kF1{"f1", "v1", 2};
const tzapkart kF2{"f2", "v2", 255};

// Removing the only field empties its name and value but keeps the field and its attribute: {"n",
// "v", 5} becomes {"", "", 5}. With more fields the chosen one goes and those behind it move up.
INSTANTIATE_TEST_SUITE_P(
    Store, RemoveFieldCases,
    ::testing::Values(RemoveFieldCase{"OnlyFieldIsClearedKeepingAttr", {{"n", "v", 5}}, 0, {{"", "", 5}}},
                      RemoveFieldCase{"LastOfThree", {kF0, kF1, kF2}, 2, {kF0, kF1}},
                      RemoveFieldCase{"FirstOfThree", {kF0, kF1, kF2}, 0, {kF1, kF2}},
                      RemoveFieldCase{"MiddleOfThree", {kF0, kF1, kF2}, 1, {kF0, kF2}},
                      RemoveFieldCase{"EmptyCardStaysEmpty", {}, 0, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Shrinking cuts from the end, and unlike RemoveField it may leave the card with no fields at all.
TEST(ResizeFields, KeepsTheFrontAndAppendsEmptyFields)
{
    tkarts karts = StoreFromRows({{1, 0, "A"}});
    karts[0].fields = {kF0, kF1};
    ResizeFields(karts, 1, 4);
    EXPECT_EQ(karts[0].fields, (std::vector<tzapkart>{kF0, kF1, {}, {}}));
    ResizeFields(karts, 1, 1);
    EXPECT_EQ(karts[0].fields, std::vector<tzapkart>{kF0});
    ResizeFields(karts, 1, 0);
    EXPECT_TRUE(karts[0].fields.empty());
}

struct LineBreakCase
{
    std::string text;
    std::string stored;
};

class LineBreaksInSingleLineTexts : public ::testing::TestWithParam<LineBreakCase>
{
};

TEST_P(LineBreaksInSingleLineTexts, BecomeSpacesInNamesAndValues)
{
    const LineBreakCase& c = GetParam();
    tkarts karts = StoreFromRows({{1, 0, "A"}});
    // The added "!" makes the value differ from the name, so mixing up the two arguments would
    // fail the test.
    SetFieldText(karts, 1, 1, c.text, c.text + "!");
    RenameSection(karts, 1, c.text);
    EXPECT_EQ(karts[0].fields[1], (tzapkart{c.stored, c.stored + "!", kF1.attr}));
    // The neighbouring field must be the same as in a freshly built store.
    EXPECT_EQ(karts[0].fields[0], StoreFromRows({{1, 0, "A"}})[0].fields[0]);
    EXPECT_EQ(karts[0].name, c.stored);
}

// Each carriage return and each line feed becomes its own space, so the length stays the same and
// "a\r\nb" gets two spaces, not one.
INSTANTIATE_TEST_SUITE_P(Store, LineBreaksInSingleLineTexts,
                         ::testing::Values(LineBreakCase{"plain", "plain"}, LineBreakCase{"a\r\nb", "a  b"},
                                           LineBreakCase{"a\rb", "a b"}, LineBreakCase{"a\nb", "a b"},
                                           LineBreakCase{"\n\r", "  "}, LineBreakCase{"", ""},
                                           LineBreakCase{"пароль\n", "пароль "}));

// Notes hold several lines, so all three kinds of line end are stored unchanged.
TEST(SetSectionNotes, KeepsLineBreaks)
{
    tkarts karts = StoreFromRows({{1, 0, "A"}});
    SetSectionNotes(karts, 1, "one\r\ntwo\nthree\r");
    EXPECT_EQ(karts[0].notes, "one\r\ntwo\nthree\r");
}

TEST(SetSectionExpanded, StoresOneOrZero)
{
    tkarts karts = StoreFromRows({{1, 0, "A"}, {2, 0, "BB"}});
    SetSectionExpanded(karts, 1, true);
    SetSectionExpanded(karts, 2, false);
    EXPECT_EQ(karts[0].expanded, 1);
    EXPECT_EQ(karts[1].expanded, 0);
}

// The attribute 255 has to survive every other operation. The card of section 2 grows from three
// fields to five, then loses f1 at position 2, which leaves four. Deleting section 1 moves the
// card to position 0, so the last call addresses it by id 1.
TEST(SetFieldAttr, IsTheOnlyOperationThatChangesAnAttribute)
{
    tkarts karts = StoreFromRows({{1, 0, "A"}, {2, 0, "B"}});
    karts[1].fields = {{"a", "b", 255}, kF0, kF1};
    AddSection(karts, 2);
    RenameSection(karts, 2, "renamed");
    SetSectionNotes(karts, 2, "notes");
    SetSectionExpanded(karts, 2, true);
    ResizeFields(karts, 2, 5);
    SetFieldText(karts, 2, 0, "x", "y");
    RemoveField(karts, 2, 2);
    DeleteSection(karts, 1);
    ASSERT_EQ(karts[0].fields.size(), 4u);
    EXPECT_EQ(karts[0].fields[0], (tzapkart{"x", "y", 255}));
    SetFieldAttr(karts, 1, 0, kAttrHyperlink);
    EXPECT_EQ(karts[0].fields[0].attr, kAttrHyperlink);
}

TEST(IsSectionId, AcceptsExactlyThePositionsOfTheStore)
{
    const tkarts karts = StoreFromRows({{1, 0, "A"}, {2, 0, "B"}});
    for (const auto& [id, expected] :
         std::vector<std::pair<std::int32_t, bool>>{{-1, false}, {0, false}, {1, true}, {2, true}, {3, false}})
        EXPECT_EQ(IsSectionId(karts, id), expected) << id;
}

TEST(SectionById, FindsTheSectionAtPositionIdMinusOne)
{
    const tkarts karts = StoreFromRows({{1, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}});
    for (const std::int32_t id : {1, 2, 3})
    {
        const tkart& found = SectionById(karts, id);
        // Comparing addresses shows that the result refers to the record in the store and is not a
        // copy.
        EXPECT_EQ(&found, &karts[static_cast<std::size_t>(id) - 1]) << id;
        EXPECT_EQ(found.id, id);
    }
}
} // namespace
