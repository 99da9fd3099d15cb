/*
 * Drives the merge of two stores through tables of small hand-written cases. A case's rows become
 * stores through StoreOf, go through Merge with a common base or MergeWithoutBase without one, and
 * the outcome is held against the expected rows by ExpectMerge. The later tests look at what
 * surrounds a merge: the counts in MergeReport, the text of the conflict labels and the distance
 * between two stores. The tables copy the shared fields and repeat the date of the shared options,
 * so a change to either shows up in many cases at once.
 */
#include "core/merge.h"
#include "merge_stores.h"

#include <gtest/gtest.h>

namespace {
// This date is spelled out again in the conflict names and notes markers of the expected rows
// below, so the two must change together.
const MergeOptions kOptions{"2026-12-20 10:15"};

// One row of a rule table. The rows of a store give path, fields, notes and expanded bit in that
// order, and those left out at the end take their defaults.
struct MergeCase
{
    const char* rule;
    // Stays empty in the two-way table, where the test body does not read it.
    std::vector<Row> base;
    std::vector<Row> ours;
    std::vector<Row> theirs;
    // The order of the rows matters here: a right tree with its sections listed in another order
    // still fails the last check of ExpectMerge.
    std::vector<Row> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MergeCase. Without it a failing case would be shown as raw bytes instead of its rule.
void PrintTo(const MergeCase& test, std::ostream* out)
{
    *out << test.rule;
}

// Checks from the loosest demand to the strictest: a sound store, then the same tree, then plain
// equality. The expectations do not stop the test, so one run shows which of the three levels
// broke.
void ExpectMerge(const MergeCase& test, const tkarts& merged, const tkarts& expected)
{
    EXPECT_TRUE(IsSoundStore(merged)) << Describe(merged);
    EXPECT_TRUE(SameTree(merged, expected)) << "got" << Describe(merged) << "\nwanted" << Describe(expected);
    // The result lists its sections depth first, so it equals the expected rows written in that order.
    EXPECT_EQ(merged, expected) << test.rule;
}

// These two stand before the tables because the tables copy them while being initialised, and that
// runs from top to bottom within the file.
const tzapkart kLogin{"login", "bob", 0};
// The bits start at 1 so that a case can show them changed to 0 as well as to 2 or 3.
const tzapkart kPassword{"password", "old", 1};

// Values and bits of a field merge apart: from ("old", 1), ours ("new", 1) and theirs ("old", 0)
// give ("new", 0). Two different new values both stay, theirs in a conflict field right after ours
// with its own bits, while bits alone that differ go to ours. Notes changed twice keep ours whole,
// then the marker, then the lines of theirs that are new: "one" is not repeated, and "more" gains
// its line end. A deletion wins over an untouched section or field but loses to a change, and a
// kept section holds its ancestors in place.
const MergeCase kThreeWayCases[] = {
    {"ours adds a section",
     {{"A", {kLogin}}},
     {{"A", {kLogin}}, {"A/B"}},
     {{"A", {kLogin}}},
     {{"A", {kLogin}}, {"A/B"}}},
    {"theirs adds a section", {{"A"}}, {{"A"}}, {{"A"}, {"A/B", {kLogin}}}, {{"A"}, {"A/B", {kLogin}}}},
    {"both add under one parent: ours first", {{"A"}}, {{"A"}, {"A/O"}}, {{"A"}, {"A/T"}}, {{"A"}, {"A/O"}, {"A/T"}}},
    {"theirs changes a value",
     {{"A", {kLogin}}},
     {{"A", {kLogin}}},
     {{"A", {{"login", "eve"}}}},
     {{"A", {{"login", "eve"}}}}},
    {"ours changes the value, theirs the bits of one field",
     {{"A", {kPassword}}},
     {{"A", {{"password", "new", 1}}}},
     {{"A", {{"password", "old", 0}}}},
     {{"A", {{"password", "new", 0}}}}},
    {"both add fields: ours first",
     {{"A", {kLogin}}},
     {{"A", {kLogin, {"url", "o"}}}},
     {{"A", {kLogin, {"pin", "t"}}}},
     {{"A", {kLogin, {"url", "o"}, {"pin", "t"}}}}},
    {"theirs deletes a field ours left",
     {{"A", {kLogin, kPassword}}},
     {{"A", {kLogin, kPassword}}},
     {{"A", {kPassword}}},
     {{"A", {kPassword}}}},
    {"theirs deletes a branch ours left", {{"A"}, {"A/B"}, {"C"}}, {{"A"}, {"A/B"}, {"C"}}, {{"C"}}, {{"C"}}},
    {"the same change on both sides is taken once",
     {{"A", {kLogin}}},
     {{"A", {{"login", "eve"}}}, {"N"}},
     {{"A", {{"login", "eve"}}}, {"N"}},
     {{"A", {{"login", "eve"}}}, {"N"}}},
    {"the same new path on both sides holds both cards",
     {{"A"}},
     {{"A"}, {"A/N", {{"login", "o"}, {"url", "u"}}, "", 1}},
     {{"A"}, {"A/N", {{"login", "t"}, {"pin", "p"}}}},
     {{"A"}, {"A/N", {{"login", "o"}, {"login (конфликт 2026-12-20 10:15)", "t"}, {"url", "u"}, {"pin", "p"}}, "", 1}}},
    {"a value changed differently: theirs follows as a conflict field with its bits",
     {{"A", {kPassword, kLogin}}},
     {{"A", {{"password", "ours", 2}, kLogin}}},
     {{"A", {{"password", "theirs", 3}, kLogin}}},
     {{"A", {{"password", "ours", 2}, {"password (конфликт 2026-12-20 10:15)", "theirs", 3}, kLogin}}}},
    {"bits changed differently: ours",
     {{"A", {kPassword}}},
     {{"A", {{"password", "old", 0}}}},
     {{"A", {{"password", "old", 3}}}},
     {{"A", {{"password", "old", 0}}}}},
    {"notes changed on both: ours, the marker, theirs' new lines",
     {{"A", {}, "one\r\n"}},
     {{"A", {}, "one\r\nours\r\n"}},
     {{"A", {}, "one\r\ntheirs\r\nmore"}},
     {{"A", {}, "one\r\nours\r\n--- конфликт 2026-12-20 10:15 ---\r\ntheirs\r\nmore\r\n"}}},
    {"notes and expanded bit changed by theirs only",
     {{"A", {}, "one\r\n", 0}},
     {{"A", {}, "one\r\n", 0}},
     {{"A", {}, "two\r\n", 1}},
     {{"A", {}, "two\r\n", 1}}},
    {"a field ours deleted and theirs changed stays",
     {{"A", {kLogin, kPassword}}},
     {{"A", {kLogin}}},
     {{"A", {kLogin, {"password", "new", 1}}}},
     {{"A", {kLogin, {"password", "new", 1}}}}},
    {"a section theirs deleted and ours changed stays with its ancestors, its untouched siblings go",
     {{"A"}, {"A/B", {kLogin}}, {"A/C", {kLogin}}, {"D"}},
     {{"A"}, {"A/B", {kLogin}}, {"A/C", {{"login", "new"}}}, {"D"}},
     {{"D"}},
     {{"A"}, {"A/C", {{"login", "new"}}}, {"D"}}},
    {"a section ours deleted and theirs changed keeps its place",
     {{"A"}, {"B", {kLogin}}, {"C"}},
     {{"A"}, {"C"}},
     {{"A"}, {"B", {{"login", "new"}}}, {"C"}},
     {{"A"}, {"B", {{"login", "new"}}}, {"C"}}},
    {"a section added under one theirs deleted keeps its ancestors",
     {{"A", {kLogin}}, {"A/B"}},
     {{"A", {kLogin}}, {"A/B"}, {"A/B/N", {kPassword}}},
     {},
     {{"A", {kLogin}}, {"A/B"}, {"A/B/N", {kPassword}}}},
    {"an expanded bit alone does not keep a deleted section",
     {{"A"}, {"B"}},
     {{"A"}, {"B", {}, "", 1}},
     {{"A"}},
     {{"A"}}},
    {"a rename is one section gone and one come",
     {{"A", {kLogin}}, {"X"}},
     {{"A", {kLogin}}, {"X"}, {"Y"}},
     {{"A2", {kLogin}}, {"X"}},
     {{"X"}, {"Y"}, {"A2", {kLogin}}}},
    {"a rename on one side, a change on the other: both kept",
     {{"A", {kLogin}}},
     {{"A", {{"login", "new"}}}},
     {{"A2", {kLogin}}},
     {{"A", {{"login", "new"}}}, {"A2", {kLogin}}}},
    {"siblings of one name pair in their order",
     {{"Новый", {{"", "1"}}}, {"Новый", {{"", "2"}}}},
     {{"Новый", {{"", "1"}}}, {"Новый", {{"", "2"}}}, {"Новый", {{"", "3"}}}},
     {{"Новый", {{"", "1"}}}, {"Новый", {{"", "two"}}}},
     {{"Новый", {{"", "1"}}}, {"Новый", {{"", "two"}}}, {"Новый", {{"", "3"}}}}},
    {"fields of one name pair in their order",
     {{"A", {{"", "1"}, {"", "2"}}}},
     {{"A", {{"", "one"}, {"", "2"}}}},
     {{"A", {{"", "1"}, {"", "two"}, {"", "3"}}}},
     {{"A", {{"", "one"}, {"", "two"}, {"", "3"}}}}},
    {"a card both sides emptied differently keeps one empty field",
     {{"A", {kLogin, kPassword}}},
     {{"A", {kLogin}}},
     {{"A", {kPassword}}},
     {{"A", {{}}}}},
    {"a section moved to the front by theirs takes theirs' order",
     {{"A"}, {"B"}},
     {{"A"}, {"B"}},
     {{"B"}, {"A"}},
     {{"B"}, {"A"}}},
};

// Has no state of its own. It is a type apart from TwoWayRule because a table is bound to a whole
// suite: with one shared class, both tables would run through both test bodies.
class ThreeWayRule : public testing::TestWithParam<MergeCase>
{
};

TEST_P(ThreeWayRule, GivesTheExpectedStore)
{
    const MergeCase& test = GetParam();
    // The argument order is base, ours, theirs. Swapping the last two would still compile, but
    // cases with "ours first" in their rule would fail.
    const tkarts merged = Merge(StoreOf(test.base), StoreOf(test.ours), StoreOf(test.theirs), kOptions);
    ExpectMerge(test, merged, StoreOf(test.expected));
}

INSTANTIATE_TEST_SUITE_P(Merge, ThreeWayRule, testing::ValuesIn(kThreeWayCases));

// With no base a missing section cannot be told from a deleted one, so whatever either side holds
// is kept. For the same reason any two differing values are a conflict, and notes are compared
// line by line: "same" stands in both and appears once, "theirs" follows the marker.
const MergeCase kTwoWayCases[] = {
    {"sections of either side are kept, ours first",
     {},
     {{"A"}, {"A/O"}},
     {{"A"}, {"A/T"}, {"T"}},
     {{"A"}, {"A/O"}, {"A/T"}, {"T"}}},
    {"differing values are conflicts, fields of either side kept",
     {},
     {{"A", {{"login", "o"}, {"url", "u"}}}},
     {{"A", {{"login", "t"}, {"pin", "p"}}}},
     {{"A", {{"login", "o"}, {"login (конфликт 2026-12-20 10:15)", "t"}, {"url", "u"}, {"pin", "p"}}}}},
    {"differing notes: ours, then theirs' other lines",
     {},
     {{"A", {}, "same\r\nours\r\n"}},
     {{"A", {}, "same\r\ntheirs\r\n"}},
     {{"A", {}, "same\r\nours\r\n--- конфликт 2026-12-20 10:15 ---\r\ntheirs\r\n"}}},
    {"differing bits: ours", {}, {{"A", {{"p", "x", 1}}}}, {{"A", {{"p", "x", 0}}}}, {{"A", {{"p", "x", 1}}}}},
};

class TwoWayRule : public testing::TestWithParam<MergeCase>
{
};

TEST_P(TwoWayRule, GivesTheExpectedStore)
{
    const MergeCase& test = GetParam();
    // No base is passed, so a row put into the base of a two-way case would have no effect.
    const tkarts merged = MergeWithoutBase(StoreOf(test.ours), StoreOf(test.theirs), kOptions);
    ExpectMerge(test, merged, StoreOf(test.expected));
}

INSTANTIATE_TEST_SUITE_P(Merge, TwoWayRule, testing::ValuesIn(kTwoWayCases));

// One merge in which each section meets another rule, so that a count going to the wrong counter
// shows up.
TEST(MergeReport, CountsWhatWasTakenAndTheConflictsKept)
{
    // Against this base, A gets a value conflict, B is deleted against a mere expanded bit, C is
    // deleted against a changed login, and D gets notes on both sides.
    const tkarts base = StoreOf({{"A", {kLogin, kPassword}}, {"B"}, {"C", {kLogin}}, {"D", {kLogin}}});
    const tkarts ours = StoreOf(
        {{"A", {kLogin, {"password", "o", 1}}}, {"B", {}, "", 1}, {"C", {{"login", "o"}}}, {"D", {kLogin}, "mine"}});
    const tkarts theirs =
        StoreOf({{"A", {kLogin, {"password", "t", 0}}, "note"}, {"D", {kLogin}, "theirs"}, {"N1"}, {"N1/N2"}});
    MergeReport report;
    // The merged store is dropped on purpose; only the counts matter here.
    Merge(base, ours, theirs, kOptions, &report);
    EXPECT_EQ(report.sectionsAdded, 2u);            // N1, N1/N2
    EXPECT_EQ(report.sectionsRemoved, 1u);          // B: only its expanded bit changed
    EXPECT_EQ(report.sectionsKeptOverDeletion, 1u); // C
    EXPECT_EQ(report.sectionsUpdated, 2u);          // A's notes, D's notes
    // The password went from "old" to "o" on one side and to "t" on the other.
    EXPECT_EQ(report.conflictFields, 1u);
    // D had no notes in the base, then "mine" against "theirs". A's note came from theirs alone
    // and is no conflict.
    EXPECT_EQ(report.conflictNotes, 1u);
    // The password's bits are 1 in the base and in ours, so the 0 of theirs is a one-sided change.
    EXPECT_EQ(report.conflictAttributes, 0u);
    EXPECT_EQ(report.sectionsOnOneSideOnly, 0u);
    // The sum of the three conflict counters: 1 + 1 + 0.
    EXPECT_EQ(report.Conflicts(), 2u);
}

TEST(MergeReport, TwoWayCountsTheSectionsOnlyOneSideHeld)
{
    MergeReport report;
    MergeWithoutBase(StoreOf({{"A"}, {"O1"}, {"O1/O2"}}), StoreOf({{"A", {{"p", "x", 1}}}, {"T"}}), kOptions, &report);
    // O1 and O1/O2 from ours, T from theirs. The next count takes in T alone, since additions are
    // counted as seen from ours.
    EXPECT_EQ(report.sectionsOnOneSideOnly, 3u);
    EXPECT_EQ(report.sectionsAdded, 1u);
    EXPECT_EQ(report.sectionsRemoved, 0u);
    // A, which gains the field p from theirs.
    EXPECT_EQ(report.sectionsUpdated, 1u);
}

// A line break inside a label would split the notes marker into two lines. Each break character
// becomes one space, so "\r\n" leaves two, and an empty date also drops the space before it.
TEST(MergeLabels, TheDateComesFromTheCallerWithoutLineBreaks)
{
    EXPECT_EQ(ConflictFieldName("pin", MergeOptions{"a\r\nb"}), "pin (конфликт a  b)");
    EXPECT_EQ(ConflictFieldName("pin", MergeOptions{}), "pin (конфликт)");
    EXPECT_EQ(ConflictNotesMarker(MergeOptions{"x\ny"}), "--- конфликт x y ---");
    EXPECT_EQ(ConflictNotesMarker(MergeOptions{}), "--- конфликт ---");
}

struct DistanceCase
{
    const char* what;
    std::vector<Row> a;
    std::vector<Row> b;
    // Sections and fields that differ, each counted as one.
    std::size_t distance;
};

void PrintTo(const DistanceCase& test, std::ostream* out)
{
    *out << test.what;
}

// A section on one side only costs one plus its fields: A/B with two fields gives 1 + 2 = 3. A
// rename is paid twice, once for the section gone and once for the one come: (1 + 1) + (1 + 1) =
// 4. Notes and expanded bit belong to the section and together cost one.
const DistanceCase kDistanceCases[] = {
    {"the same store", {{"A", {kLogin}}, {"A/B"}}, {{"A", {kLogin}}, {"A/B"}}, 0},
    {"one value", {{"A", {kLogin, kPassword}}}, {{"A", {kLogin, {"password", "new", 1}}}}, 1},
    {"one attribute", {{"A", {kPassword}}}, {{"A", {{"password", "old", 0}}}}, 1},
    {"a field more", {{"A", {kLogin}}}, {{"A", {kLogin, kPassword}}}, 1},
    {"a section more with two fields", {{"A"}}, {{"A"}, {"A/B", {kLogin, kPassword}}}, 3},
    {"notes and expanded bit count once", {{"A", {}, "x", 0}}, {{"A", {}, "y", 1}}, 1},
    {"a rename: one section gone, one come", {{"A", {kLogin}}}, {{"B", {kLogin}}}, 4},
    {"the order of siblings does not count", {{"A"}, {"B"}}, {{"B"}, {"A"}}, 0},
};

class Distance : public testing::TestWithParam<DistanceCase>
{
};

TEST_P(Distance, CountsDifferingSectionsAndFieldsBothWays)
{
    const DistanceCase& test = GetParam();
    // Asked in both directions, because a count that walked only one store would miss what the
    // other has in addition.
    EXPECT_EQ(StoreDistance(StoreOf(test.a), StoreOf(test.b)), test.distance) << test.what;
    EXPECT_EQ(StoreDistance(StoreOf(test.b), StoreOf(test.a)), test.distance) << test.what;
}

INSTANTIATE_TEST_SUITE_P(Merge, Distance, testing::ValuesIn(kDistanceCases));
} // namespace
