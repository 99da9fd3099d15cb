/*
 * Checks that preferences survive a write and a read, that bad content costs only the value it
 * concerns, and that failures name the file and leave the old one intact. Each test gets its own
 * temporary settings folder from the fixture, writes there through WritePreferences or puts raw
 * content or an odd object at the file's path, then looks at the values read, the file's text and
 * mode, or the folder's entries. Content and unreadable-path cases are tables run through
 * parameterised fixtures.
 */
#include "core/preferences.h"

#include "core/settings.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace {
using namespace std::string_literals;

struct PreferencesFixture : ::testing::Test
{
    TempDir settings;

    std::string File() const { return settings.file(kPreferencesFileName); }
};

TEST_F(PreferencesFixture, NoFileGivesTheDefaults)
{
    EXPECT_EQ(ReadPreferences(settings.dir()), (Preferences{10, true}));
    // Reading must not create the file as a side effect; the folder stays empty.
    EXPECT_TRUE(DirectoryEntries(settings.path()).empty());
}

TEST_F(PreferencesFixture, NoSettingsFolderEitherGivesTheDefaults)
{
    // The folder argument ends in a slash, as the file name is joined straight onto it.
    EXPECT_EQ(ReadPreferences(settings.file("never-made") + "/"), Preferences{});
}

TEST_F(PreferencesFixture, ReadsBackWhatWasWrittenAsAPrivateFile)
{
    // The values include both ends of the accepted range, and each write after the first replaces
    // an existing file.
    for (const Preferences written : {Preferences{0, false}, Preferences{kMaxIdleMinutes, true}, Preferences{7, false}})
    {
        WritePreferences(settings.dir(), written);
        EXPECT_EQ(ReadPreferences(settings.dir()), written);
    }
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so none of those may be set either.
    EXPECT_EQ(FileMode(File()) & 07777, 0600u);
    // The preferences file must be the only entry, so a temporary file left by a write would show
    // up here.
    EXPECT_EQ(DirectoryEntries(settings.path()), std::vector<std::string>{kPreferencesFileName});
}

TEST_F(PreferencesFixture, WritesOneKeyPerLine)
{
    WritePreferences(settings.dir(), {25, false});
    const std::string text = ReadFile(File());
    // The line break in front of the key proves that it starts its line. It also means that some
    // other line must come before the first key in the written file.
    EXPECT_NE(text.find("\nidle-minutes=25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlock-with-screen=no\n"), std::string::npos) << text;
}

TEST_F(PreferencesFixture, LeavesTheSettingsFileAsItWas)
{
    const DatabasePath db = SplitDatabasePath("/home/иван/my.twk");
    WriteSettings(settings.dir(), db, {640, 480, 160, 79, 79});
    // The settings file is compared byte for byte, because both files share one folder and writing
    // one must not rewrite the other.
    const std::string before = ReadFile(settings.file(kSettingsFileName));
    WritePreferences(settings.dir(), {30, false});
    EXPECT_EQ(ReadFile(settings.file(kSettingsFileName)), before);
    EXPECT_EQ(ReadPreferences(settings.dir()), (Preferences{30, false}));
}

TEST_F(PreferencesFixture, KeepsTheModeOfAFileTheUserChanged)
{
    WritePreferences(settings.dir(), {});
    // 0640 differs from the 0600 a fresh file gets, so a write that replaced the file without
    // carrying its mode over would be noticed.
    ASSERT_EQ(::chmod(File().c_str(), 0640), 0);
    WritePreferences(settings.dir(), {5, true});
    EXPECT_EQ(FileMode(File()) & 07777, 0640u);
}

struct ContentCase
{
    const char* label;
    std::string content;
    Preferences expected;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PreferencesContent : public PreferencesFixture, public ::testing::WithParamInterface<ContentCase>
{
};

TEST_P(PreferencesContent, ReadsWhatItCanAndKeepsTheDefaultsForTheRest)
{
    WriteFile(File(), GetParam().content);
    EXPECT_EQ(ReadPreferences(settings.dir()), GetParam().expected);
}

// Each line stands alone: 1441 minutes falls back to 10 while the "no" on the next line still
// counts. A repeated key takes the last valid value, so 8 then 9 gives 9, but 8 then "lots" stays
// 8. Strings with a NUL inside need the s suffix, or they would be cut at the NUL;
// "idle-minutes=7" would then be read as a good 7.
INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferencesContent,
    ::testing::Values(
        ContentCase{"Empty", "", {10, true}}, ContentCase{"Both", "idle-minutes=3\nlock-with-screen=no\n", {3, false}},
        ContentCase{"CrLfAndNoFinalBreak", "idle-minutes=45\r\nlock-with-screen=no", {45, false}},
        ContentCase{"ByteOrderMark", "\xEF\xBB\xBFidle-minutes=4\n", {4, true}},
        ContentCase{"BlanksAroundKeyAndValue", "  idle-minutes =\t12 \n\tlock-with-screen= no\n", {12, false}},
        ContentCase{
            "CommentsAndBlankLines", "# idle-minutes=1\n\n   \n#lock-with-screen=no\nidle-minutes=2\n", {2, true}},
        ContentCase{"ZeroIsNever", "idle-minutes=0\n", {0, true}},
        ContentCase{"LargestMinutes", "idle-minutes=1440\n", {1440, true}},
        ContentCase{"MinutesPastADay", "idle-minutes=1441\nlock-with-screen=no\n", {10, false}},
        ContentCase{"NegativeMinutes", "idle-minutes=-1\n", {10, true}},
        ContentCase{"MinutesPastInt32", "idle-minutes=99999999999999999999\n", {10, true}},
        ContentCase{"MinutesWithAUnit", "idle-minutes=5m\n", {10, true}},
        ContentCase{"MinutesAsAFraction", "idle-minutes=2.5\n", {10, true}},
        ContentCase{"EmptyValues", "idle-minutes=\nlock-with-screen=\n", {10, true}},
        ContentCase{
            "OtherWordsForYesAndNo", "lock-with-screen=false\nlock-with-screen=0\nlock-with-screen=No\n", {10, true}},
        ContentCase{"UnknownKeysIgnored", "theme=dark\nidle-minutes=8\nидле=1\n", {8, true}},
        ContentCase{"KeysAreCaseSensitive", "Idle-Minutes=8\n", {10, true}},
        ContentCase{"LineWithoutEquals", "idle-minutes 8\nlock-with-screen\n", {10, true}},
        ContentCase{"ValueHoldingEquals", "idle-minutes==8\n", {10, true}},
        ContentCase{"LaterGoodLineWins", "idle-minutes=8\nidle-minutes=9\n", {9, true}},
        ContentCase{"LaterBadLineKeepsTheGoodOne", "idle-minutes=8\nidle-minutes=lots\n", {8, true}},
        ContentCase{"NulByteInValue", "idle-minutes=7\0\nlock-with-screen=no\n"s, {10, false}},
        ContentCase{"BinaryJunk", "\xFF\xFE\x00\x01=\x80\n"s, {10, true}}),
    [](const auto& info) { return std::string(info.param.label); });

struct UnreadableCase
{
    const char* label;
    // Puts the unreadable object at the given path, which must still be free.
    std::function<void(const std::string& path)> make;
    std::errc code;
};

class UnreadablePreferences : public PreferencesFixture, public ::testing::WithParamInterface<UnreadableCase>
{
};

// Permissions do not stop root, who runs the tests too: what stands at the path has to be unreadable.
TEST_P(UnreadablePreferences, FailsNamingTheFile)
{
    GetParam().make(File());
    try
    {
        ReadPreferences(settings.dir());
        // Reached only if the read returned normally. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), GetParam().code);
        EXPECT_NE(std::string(error.what()).find("preferences file " + File()), std::string::npos) << error.what();
    }
}

// The fifo has no writer, so a plain blocking open for reading would hang the test; the reader has
// to refuse it with an error instead. The link points at itself, so resolving it can never end.
INSTANTIATE_TEST_SUITE_P(
    Preferences, UnreadablePreferences,
    ::testing::Values(UnreadableCase{"Folder", [](const std::string& path) { std::filesystem::create_directory(path); },
                                     std::errc::is_a_directory},
                      UnreadableCase{"Fifo",
                                     [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                                     std::errc::invalid_argument},
                      UnreadableCase{"LinkLoop",
                                     [](const std::string& path) { std::filesystem::create_symlink(path, path); },
                                     std::errc::too_many_symbolic_link_levels}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PreferencesFixture, WriteIntoAFileInsteadOfAFolderFailsNamingThePath)
{
    WriteFile(settings.file("not-a-folder"), "x");
    // A regular file stands where the folder should be, so the system reports that a path
    // component is not a directory.
    const std::string folder = settings.file("not-a-folder") + "/";
    try
    {
        WritePreferences(folder, {});
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::not_a_directory);
        EXPECT_NE(std::string(error.what()).find(folder + kPreferencesFileName), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(settings.file("not-a-folder")), "x");
}

TEST_F(PreferencesFixture, FailedWriteKeepsThePreviousFile)
{
    WritePreferences(settings.dir(), {20, false});
    const std::string before = ReadFile(File());
    // The new text cannot fit under the limit, as the idle-minutes line alone is longer than 8
    // bytes. The failure therefore comes during the write, after the checks on the values have
    // passed.
    const ChildOutcome outcome = RunWithFileSizeLimit([this] { WritePreferences(settings.dir(), {1000, true}); }, 8);
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, EFBIG);
    EXPECT_NE(outcome.message.find(File()), std::string::npos) << outcome.message;
    // The old content must survive whole, and the next check shows that no partly written file
    // stays beside it.
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(DirectoryEntries(settings.path()), std::vector<std::string>{kPreferencesFileName});
}

TEST_F(PreferencesFixture, MinutesThatWouldNotReadBackAreNotWritten)
{
    WritePreferences(settings.dir(), {20, false});
    const std::string before = ReadFile(File());
    // These are the nearest values outside the range on either side. The exception must come
    // before the existing file is touched, which the last comparison confirms.
    for (const int minutes : {-1, kMaxIdleMinutes + 1})
        EXPECT_THROW(WritePreferences(settings.dir(), {minutes, true}), std::out_of_range) << minutes;
    EXPECT_EQ(ReadFile(File()), before);
}
} // namespace
