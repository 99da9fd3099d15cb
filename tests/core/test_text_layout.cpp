/*
 * Checks the line layout of a store's body in both directions. Texts are split at their breaks and
 * joined with CR LF, stores are written to lines and read back, and damaged bodies must fail with
 * a FormatError that names a line. Tables of small bodies, largely OneSectionBody changed by
 * Replace or Cut, pin down LinesToStore first. That reader, fed by SplitLines, is then the
 * reference for TextToStore, which takes the joined text directly and must give the same sections
 * and the same message. The test for CR LF breaks and the rest that a TextLines leaves come last.
 */
#include "core/text_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {
struct SplitCase
{
    const char* label;
    std::string text;
    tlines lines;
};

class SplitLinesCases : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitLinesCases, BreaksAtCrLfLoneCrAndLoneLf)
{
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

// A CR directly before an LF makes one break with it; elsewhere each is a break alone. In
// "a\r\r\nb" the first CR ends "a" and the CR LF after it ends an empty line. A break ends a line
// and opens none, so "a\r\n" gives one line and "a\r\n\r\n" gives "a" and an empty one.
INSTANTIATE_TEST_SUITE_P(
    TextLayout, SplitLinesCases,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"NoBreak", "one", {"one"}},
                      SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}}, SplitCase{"LoneCr", "a\rb", {"a", "b"}},
                      SplitCase{"LoneLf", "a\nb\n", {"a", "b"}}, SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                      SplitCase{"TrailingBreakStartsNoLine", "a\r\n", {"a"}},
                      SplitCase{"TwoTrailingBreaks", "a\r\n\r\n", {"a", ""}}, SplitCase{"OnlyABreak", "\r\n", {""}},
                      SplitCase{"FinalLoneCr", "x\r", {"x"}}, SplitCase{"LeadingBreak", "\nx", {"", "x"}},
                      SplitCase{"LoneCrsBeforeAnLf", "a\rb\rc\nd", {"a", "b", "c", "d"}},
                      SplitCase{"MixedBreaks", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(JoinLines, PutsCrLfAfterEveryLine)
{
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({""}), "\r\n");
    EXPECT_EQ(JoinLines({"a", "", "б"}), "a\r\n\r\nб\r\n");
}

TEST(StoreToLines, WritesTheDocumentedTenLineExample)
{
    // The braces hold the parent before the id, while the id line is written id:parent, so parent
    // 0 and id 1 become "1:0". The ten lines are the section count, name, id line, field count,
    // the field's name, value and attribute, the notes line count, the note and the expanded flag.
    const tkarts karts{{0, 1, "Mail", {{"login", "alice", 1}}, "the note", 1}};
    EXPECT_EQ(StoreToLines(karts), (tlines{"1", "Mail", "1:0", "1", "login", "alice", "1", "1", "the note", "1"}));
}

TEST(StoreToLines, WritesAnEmptyStoreAsZero)
{
    EXPECT_EQ(StoreToLines({}), tlines{"0"});
}

TEST(StoreToLines, WritesIdsAndParentsAsStoredAndAnyExpandedValueAsOne)
{
    // The ids match no position and the parents no section, yet they are written unchanged: parent
    // 9 and id 7 give "7:9". The expanded byte is not kept, since 5 is written as "1".
    const tkarts karts{{9, 7, "", {}, "", 5}, {-2, -1, "x", {}, "", 0}};
    EXPECT_EQ(StoreToLines(karts), (tlines{"2", "", "7:9", "0", "0", "1", "x", "-1:-2", "0", "0", "0"}));
}

// Takes the id before the parent, as the id line has them; the braces below swap the two into the
// order of tkart's members.
tkart Section(std::int32_t id, std::int32_t parent, std::string name, std::vector<tzapkart> fields, std::string notes,
              std::uint8_t expanded)
{
    return {parent, id, std::move(name), std::move(fields), std::move(notes), expanded};
}

std::vector<tzapkart> EveryAttribute()
{
    std::vector<tzapkart> fields;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int attr = 0; attr <= 255; ++attr)
        fields.push_back({std::to_string(attr), std::to_string(attr * 7), static_cast<std::uint8_t>(attr)});
    return fields;
}

TEST(LinesToStore, ReadsBackWhatStoreToLinesWrote)
{
    // Each notes text is empty or has CR LF after every line, and each flag is 0 or 1, because
    // only such values come back equal: the read puts CR LF after every notes line, and the writer
    // turns other flags into 1.
    const tkarts karts{
        Section(1, 0, "Mail", {{"login", "alice", 0}, {"url", "https://x.example", 2}}, "a\r\nb\r\n", 1),
        Section(2, 1, "Почта", {{"Пароль", "ёжик", 1}}, "Заметка\r\n\r\n", 0),
        Section(3, 0, "邮件 ✉ 🔑", {{"名字", "密码", 3}}, "", 1),
        Section(4, 3, "بريد", {}, "سطر\r\n", 0),
        Section(5, 0, "", {{"", "", 0}}, "\r\n", 0),
        Section(6, 5, "attributes", EveryAttribute(), "", 0),
    };
    tkarts read;
    LinesToStore(StoreToLines(karts), read); // lines given up: their texts move into the store
    EXPECT_EQ(read, karts);

    const tlines lines = StoreToLines(karts);
    tkarts copied;
    LinesToStore(lines, copied); // lines kept: copied, left as they were
    EXPECT_EQ(copied, karts);
    EXPECT_EQ(lines, StoreToLines(karts));
}

struct NotesCase
{
    const char* label;
    std::string notes;
    tlines written; // the notes lines after the count
    // Equals `notes` only when these have CR LF after every line; "a\nb\n" comes back as
    // "a\r\nb\r\n".
    std::string readBack;
};

class NotesRoundTrip : public ::testing::TestWithParam<NotesCase>
{
};

TEST_P(NotesRoundTrip, WritesSplitLinesAndReadsThemBackWithCrLf)
{
    const NotesCase& c = GetParam();
    const tkarts karts{Section(1, 0, "S", {}, c.notes, 0)};
    const tlines lines = StoreToLines(karts);
    tlines expected{"1", "S", "1:0", "0", std::to_string(c.written.size())};
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    expected.push_back("0");
    EXPECT_EQ(lines, expected);

    tkarts read;
    LinesToStore(lines, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].notes, c.readBack);
    // From the second save on the file no longer changes.
    EXPECT_EQ(StoreToLines(read), lines);
}

INSTANTIATE_TEST_SUITE_P(
    TextLayout, NotesRoundTrip,
    ::testing::Values(NotesCase{"Empty", "", {}, ""}, NotesCase{"OneLineWithoutBreak", "line", {"line"}, "line\r\n"},
                      NotesCase{"OneLineWithBreak", "line\r\n", {"line"}, "line\r\n"},
                      NotesCase{"TwoFinalBreaksKeepAnEmptyLine", "a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
                      NotesCase{"CrLf", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
                      NotesCase{"LoneCr", "a\rb\r", {"a", "b"}, "a\r\nb\r\n"},
                      NotesCase{"LoneLf", "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
                      NotesCase{"LfCr", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
                      NotesCase{"OnlyABreak", "\n", {""}, "\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A one-section body whose lines a case may replace or cut: name, id line, one field, notes, flag.
tlines OneSectionBody()
{
    return {"1", "S", "1:0", "1", "n", "v", "0", "1", "note", "1"};
}

enum Line
{
    kCount = 0,
    kIdLine = 2,
    kFieldCount = 3,
    kAttr = 6,
    kNotesCount = 7,
    kFlag = 9
};

struct ReadCase
{
    const char* label;
    Line line;
    std::string text;
    tkart expected;
};

class LinesToStoreReads : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(LinesToStoreReads, TheChangedLineAsDocumented)
{
    const ReadCase& c = GetParam();
    tlines lines = OneSectionBody();
    lines[c.line] = c.text;
    tkarts read;
    LinesToStore(lines, read);
    EXPECT_EQ(read, tkarts{c.expected});
}

// What OneSectionBody reads as, its notes line now with a CR LF. The table below states each
// result as a change to a copy of this section.
const tkart kPlain = Section(1, 0, "S", {{"n", "v", 0}}, "note\r\n", 1);

tkart With(tkart section, void (*change)(tkart&))
{
    change(section);
    return section;
}

// An attribute is read as an integer and cut to its low byte: 257 is 256 + 1 and is stored as 1,
// and -1 is stored as 255. A flag other than "1", even " 1" with its blank, reads as collapsed and
// raises no error.
INSTANTIATE_TEST_SUITE_P(
    TextLayout, LinesToStoreReads,
    ::testing::Values(
        ReadCase{"Attr257StoresItsLowByte", kAttr, "257", With(kPlain, [](tkart& s) { s.fields[0].attr = 1; })},
        ReadCase{"AttrMinusOneStores255", kAttr, "-1", With(kPlain, [](tkart& s) { s.fields[0].attr = 255; })},
        ReadCase{"Attr255", kAttr, "255", With(kPlain, [](tkart& s) { s.fields[0].attr = 255; })},
        ReadCase{"FlagTwoIsCollapsed", kFlag, "2", With(kPlain, [](tkart& s) { s.expanded = 0; })},
        ReadCase{"FlagWordIsCollapsed", kFlag, "yes", With(kPlain, [](tkart& s) { s.expanded = 0; })},
        ReadCase{"EmptyFlagIsCollapsed", kFlag, "", With(kPlain, [](tkart& s) { s.expanded = 0; })},
        ReadCase{"FlagWithBlankIsCollapsed", kFlag, " 1", With(kPlain, [](tkart& s) { s.expanded = 0; })},
        ReadCase{"IdAndParent", kIdLine, "3:1", With(kPlain, [](tkart& s) { s.id = 3, s.parent = 1; })},
        ReadCase{"NegativeIdAndParent", kIdLine, "-4:-7", With(kPlain, [](tkart& s) { s.id = -4, s.parent = -7; })}),
    [](const auto& info) { return std::string(info.param.label); });

// With -3 taken as no lines, the next line is already the flag, so the section comes out expanded.
// A negative field count, in contrast, is an error.
TEST(LinesToStore, NegativeNotesCountTakesNoLines)
{
    tkarts read;
    LinesToStore({"1", "S", "1:0", "0", "-3", "1"}, read);
    EXPECT_EQ(read, tkarts{Section(1, 0, "S", {}, "", 1)});
}

TEST(LinesToStore, NonNumericSectionCountGivesAnEmptyStore)
{
    tlines lines = OneSectionBody();
    lines[kCount] = "one";
    // The store starts with a section in it, so the test also shows that the read drops what was
    // there before. A word as the count passes as no sections, while "-1" is refused.
    tkarts read = {kPlain};
    LinesToStore(lines, read);
    EXPECT_TRUE(read.empty());
}

TEST(LinesToStore, IgnoresLinesAfterTheLastSection)
{
    tlines lines = OneSectionBody();
    // "x:y" would fail as an id line, so the read must stop by the section count and not at the
    // end of the lines.
    lines.insert(lines.end(), {"S2", "x:y", "junk", "9999"});
    tkarts read;
    LinesToStore(lines, read);
    EXPECT_EQ(read, tkarts{kPlain});
}

struct BadBodyCase
{
    const char* label;
    tlines lines;
    int failingLine; // counted from 1 within the body
};

class LinesToStoreRejects : public ::testing::TestWithParam<BadBodyCase>
{
};

TEST_P(LinesToStoreRejects, WithAFormatErrorNamingTheLine)
{
    const BadBodyCase& c = GetParam();
    tkarts read;
    try
    {
        LinesToStore(c.lines, read);
        FAIL() << "no error";
    }
    catch (const FormatError& error)
    {
        const std::regex naming("\\bline " + std::to_string(c.failingLine) + "\\b");
        EXPECT_TRUE(std::regex_search(error.what(), naming)) << error.what();
    }
}

tlines Replace(Line line, std::string text)
{
    tlines lines = OneSectionBody();
    lines[line] = std::move(text);
    return lines;
}

tlines Cut(std::size_t count)
{
    tlines lines = OneSectionBody();
    lines.resize(count);
    return lines;
}

INSTANTIATE_TEST_SUITE_P(TextLayout, LinesToStoreRejects,
                         ::testing::Values(BadBodyCase{"IdLineWithoutColon", Replace(kIdLine, "31"), 3},
                                           BadBodyCase{"NothingBeforeColon", Replace(kIdLine, ":1"), 3},
                                           BadBodyCase{"NothingAfterColon", Replace(kIdLine, "3:"), 3},
                                           BadBodyCase{"SecondColon", Replace(kIdLine, "3:1:2"), 3},
                                           BadBodyCase{"WordAsId", Replace(kIdLine, "a:1"), 3},
                                           BadBodyCase{"NegativeFieldCount", Replace(kFieldCount, "-1"), 4},
                                           BadBodyCase{"WordAsFieldCount", Replace(kFieldCount, "x"), 4},
                                           BadBodyCase{"WordAsAttr", Replace(kAttr, "hidden"), 7},
                                           BadBodyCase{"AttrOutOfRange", Replace(kAttr, "4294967296"), 7},
                                           BadBodyCase{"WordAsNotesCount", Replace(kNotesCount, "z"), 8},
                                           BadBodyCase{"NegativeSectionCount", Replace(kCount, "-1"), 1},
                                           BadBodyCase{"HugeSectionCount", Replace(kCount, "2000000000"), 1},
                                           BadBodyCase{"HugeFieldCount", Replace(kFieldCount, "2000000000"), 4},
                                           BadBodyCase{"HugeNotesCount", Replace(kNotesCount, "2000000000"), 8},
                                           BadBodyCase{"SecondSectionMissing", Replace(kCount, "2"), 1},
                                           BadBodyCase{"FlagLineMissing", Cut(9), 8}, BadBodyCase{"EmptyBody", {}, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// A damaged layout can put a stored value where a number or an id line was expected; the message
// names the line and what was expected there, never the text it found.
struct QuietCase
{
    const char* label;
    Line line;
    std::string storedValue;
    const char* message;
};

class FormatErrorsQuoteNothing : public ::testing::TestWithParam<QuietCase>
{
};

TEST_P(FormatErrorsQuoteNothing, NamingTheLineAndWhatWasExpected)
{
    const QuietCase& c = GetParam();
    tkarts read;
    try
    {
        LinesToStore(Replace(c.line, c.storedValue), read);
        FAIL() << "no error";
    }
    catch (const FormatError& error)
    {
        // The whole message is compared, so a single character quoted from the stored value fails
        // the case.
        EXPECT_STREQ(error.what(), c.message);
    }
}

// The values reach different checks. "-4711" and "987654" are numbers and fail only as counts.
// "hunter2" has no colon, while the last value has more than one and so gets as far as the
// integers. The first value holds a terminal escape sequence, which would act on a terminal that
// printed it.
INSTANTIATE_TEST_SUITE_P(
    TextLayout, FormatErrorsQuoteNothing,
    ::testing::Values(
        QuietCase{"WordAsAttribute", kAttr, "s3cr3t\x1b]0;owned\a", "line 7 (attribute): not an integer"},
        QuietCase{"PinAsNegativeFieldCount", kFieldCount, "-4711", "line 4 (field count): a negative count"},
        QuietCase{"PinAsHugeNotesCount", kNotesCount, "987654",
                  "line 8 (notes line count): the count runs past the end of the text"},
        QuietCase{"PasswordAsIdLine", kIdLine, "hunter2", "line 3 (id line): no ':' between id and parent"},
        QuietCase{"UrlAsIdLine", kIdLine, "https://user:pw@x.example", "line 3 (id line): not two integers id:parent"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LinesToStore, KeepsTheSectionsReadBeforeAFailure)
{
    tlines lines = OneSectionBody();
    lines[kCount] = "2";
    // Five lines are the fewest a section can have: name, id line, field count, notes count and
    // flag. With them in place the failure comes at the id line and not for want of lines, when
    // the name is already stored; the half-read section stays in the store.
    lines.insert(lines.end(), {"Second", "no colon", "0", "0", "0"});
    tkarts read;
    EXPECT_THROW(LinesToStore(lines, read), FormatError);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], kPlain);
    EXPECT_EQ(read[1].name, "Second");
}
} // namespace

namespace {
// What a read gives: the store, and the message of its FormatError (empty without one).
struct ReadOutcome
{
    tkarts karts;
    std::string error;
};

// Runs `read` on the outcome's own store, so the sections read before a throw are kept. An
// exception of another type is not caught and fails the test.
template <typename Read> ReadOutcome Outcome(Read read)
{
    ReadOutcome outcome;
    try
    {
        read(outcome.karts);
    }
    catch (const FormatError& error)
    {
        outcome.error = error.what();
    }
    return outcome;
}

// Reading the body text straight must give what reading its lines gives: the same sections (those read
// before a failure too) and the same message, naming the same line.
void ExpectTextReadsLikeItsLines(const std::string& text)
{
    const ReadOutcome fromLines = Outcome([&](tkarts& karts) { LinesToStore(SplitLines(text), karts); });
    const ReadOutcome fromText = Outcome([&](tkarts& karts) { TextToStore(text, karts); });
    EXPECT_EQ(fromText.error, fromLines.error);
    EXPECT_EQ(fromText.karts, fromLines.karts);
}

// The lines of `lines` followed by `lineBreak`, the last one by `lastBreak`.
std::string Lay(const tlines& lines, const std::string& lineBreak, const std::string& lastBreak)
{
    std::string text;
    // An empty list gives an empty text, without even `lastBreak`.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? lineBreak : lastBreak);
    return text;
}

tlines TwoSectionBody()
{
    return {"2",     "Mail", "1:0", "2", "login", "alice", "1",    "url", "https://x.example", "2", "2", "a", "", "1",
            "Почта", "2:1",  "0",   "3", "first", "",      "last", "0"};
}

// Bodies as the layout tables above have them, whole and damaged, each laid out with every kind of break.
std::vector<tlines> Bodies()
{
    std::vector<tlines> bodies{OneSectionBody(), TwoSectionBody(), {}, {""}, {"0"}, {"one"}};
    // Each text goes to each of the six lines, whether it fits there or not: "3:1" is a valid id
    // line but no count, and "1" is the reverse. Six lines and nine texts give 54 bodies.
    for (const Line line : {kCount, kIdLine, kFieldCount, kAttr, kNotesCount, kFlag})
        for (const char* text : {"", "-1", "x", "2000000000", "3:1", ":", "1", "2", "4294967296"})
            bodies.push_back(Replace(line, text));
    for (std::size_t count = 0; count < OneSectionBody().size(); ++count)
        bodies.push_back(Cut(count));
    const tlines whole = TwoSectionBody();
    for (std::size_t count = 0; count < whole.size(); ++count)
        bodies.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(count));
    return bodies;
}

struct BreakCase
{
    const char* label;
    std::string lineBreak;
    std::string lastBreak;
};

class TextToStoreReads : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P(TextToStoreReads, EveryBodyLikeItsLines)
{
    for (const tlines& body : Bodies())
    {
        // The reference is the split of this text and not `body` itself, for a layout can change
        // the lines: a body of one empty line laid out with no final break is an empty text and
        // has no lines.
        const std::string text = Lay(body, GetParam().lineBreak, GetParam().lastBreak);
        SCOPED_TRACE(::testing::PrintToString(text));
        ExpectTextReadsLikeItsLines(text);
    }
}

// "\n\r" and "\r\r\n" are two breaks each, so they put an empty line after every line but the
// last, and both readers meet bodies whose counts no longer stand where they belong.
INSTANTIATE_TEST_SUITE_P(TextLayout, TextToStoreReads,
                         ::testing::Values(BreakCase{"CrLf", "\r\n", "\r\n"}, BreakCase{"LoneLf", "\n", "\n"},
                                           BreakCase{"LoneCr", "\r", "\r"}, BreakCase{"NoFinalBreak", "\r\n", ""},
                                           BreakCase{"LfCr", "\n\r", "\r\n"}, BreakCase{"CrCrLf", "\r\r\n", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// Every cut of a valid body, the cut inside a CR LF included, and bodies of random bytes from the few that
// matter to the layout, from a fixed seed.
TEST(TextToStore, ReadsCutAndRandomBodiesLikeTheirLines)
{
    const std::string whole = JoinLines(TwoSectionBody());
    for (std::size_t size = 0; size <= whole.size(); ++size)
    {
        SCOPED_TRACE(size);
        ExpectTextReadsLikeItsLines(whole.substr(0, size));
    }
    std::mt19937 generator(20240611);
    const std::string alphabet = "0123:-\r\nx";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    for (int i = 0; i < 2000; ++i)
    {
        std::string text = "1\r\nS\r\n1:0\r\n"; // a section head, so the random part reaches the counts
        for (std::size_t n = length(generator); n > 0; --n)
            text += alphabet[pick(generator)];
        SCOPED_TRACE(::testing::PrintToString(text));
        ExpectTextReadsLikeItsLines(text);
    }
}

TEST(TextToStore, ReadsBackWhatStoreToLinesWrote)
{
    const tkarts karts{Section(1, 0, "Mail", {{"login", "alice", 0}}, "a\r\n\r\nb\r\n", 1),
                       Section(2, 1, "邮件 ✉", {{"", "", 255}}, "", 0), Section(3, 0, "", {}, "\r\n", 1)};
    tkarts read;
    TextToStore(JoinLines(StoreToLines(karts)), read);
    EXPECT_EQ(read, karts);
}

// A body large enough that the read grows the heap ahead of it, whole and cut inside its last section.
TEST(TextToStore, ReadsALargeBodyLikeItsLines)
{
    tkarts karts;
    for (std::int32_t id = 1; id <= 40000; ++id)
        karts.push_back(Section(id, id / 2, "Section " + std::to_string(id),
                                {{"login", "user-" + std::to_string(id) + "@mail.example", 0},
                                 {"password", std::string(24, static_cast<char>('a' + id % 26)), kAttrHidden}},
                                id % 3 == 0 ? "first\r\nsecond\r\n" : "", 0));
    const std::string whole = JoinLines(StoreToLines(karts));
    // Guards the size the test is about: should the body shrink to 4 MiB (4194304 bytes) or less,
    // the test fails here and does not pass without a large read.
    ASSERT_GT(whole.size(), std::size_t{4} << 20);
    tkarts read;
    TextToStore(whole, read);
    EXPECT_EQ(read, karts);
    // The last section has id 40000, not a multiple of 3, so it has no notes. The 20 bytes cut off
    // are its flag, notes count, attribute and the end of its 24-letter password value.
    ExpectTextReadsLikeItsLines(whole.substr(0, whole.size() - 20));
}

// Exactly the texts whose lines, joined again, give back the text; a fixed seed.
TEST(HasOnlyCrLfBreaks, HoldsForTheTextsJoinLinesGivesBack)
{
    // The end of the text counts as well: "a" and "a\r\nb" hold no lone CR or LF, yet joining adds
    // a CR LF after their last line, so the answer for them must be no. The empty text has no
    // lines and comes back as it was.
    std::vector<std::string> texts{"",    "a",   "\r\n",    "a\r\n",   "\r\n\r\n", "\n",     "\r",
                                   "a\n", "a\r", "\na\r\n", "a\r\r\n", "a\n\r\n",  "a\r\nb", "a\r\nb\n\r\n"};
    std::mt19937 generator(20261216);
    std::uniform_int_distribution<std::size_t> pick(0, 3);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        // Indexes 0 to 3 pick one of the literal's four characters and never its closing zero. CR
        // and LF are half of the choices, so lone and adjacent breaks are frequent.
        for (std::size_t n = length(generator); n > 0; --n)
            text += "ab\r\n"[pick(generator)];
        texts.push_back(text);
    }
    for (const std::string& text : texts)
        EXPECT_EQ(HasOnlyCrLfBreaks(text), JoinLines(SplitLines(text)) == text) << ::testing::PrintToString(text);
}

// Rest leaves the breaks ahead as they are, so the lone CR and LF are still in it. A last line
// without a break is still a line: AtEnd stays false until "d" has been taken.
TEST(TextLines, RestIsTheTextAfterTheLinesTaken)
{
    TextLines lines("a\r\nb\rc\nd");
    EXPECT_EQ(lines.Next(), "a");
    EXPECT_EQ(lines.Rest(), "b\rc\nd");
    EXPECT_EQ(lines.Next(), "b");
    EXPECT_EQ(lines.Next(), "c");
    EXPECT_EQ(lines.Rest(), "d");
    EXPECT_FALSE(lines.AtEnd());
    EXPECT_EQ(lines.Next(), "d");
    EXPECT_TRUE(lines.AtEnd());
    EXPECT_EQ(lines.Rest(), "");
}
} // namespace
