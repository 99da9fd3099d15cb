/*
 * Checks how a database path is cut into folder and name, and how the settings file nastr.tkv is
 * created, written, read back and refused. Most tests share a fixture: they put text into the file
 * in a temporary folder, call the reader, and compare the database path and the list of numbers it
 * handed to a callback. The reader works line by line, so the failure tests also check what had
 * been delivered before the error. One group leaves the settings file aside and makes a real
 * backup, to show that the folder found by the split decides where the archive goes.
 */
#include "core/settings.h"

#include "core/backup.h"
#include "support.h"
#include "zip_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <vector>

namespace {
struct SplitCase
{
    // Becomes the last part of the test name, where GoogleTest accepts only letters, digits and
    // underscores and needs each name to be unique.
    const char* label;
    std::string path;
    std::string dbDir;
    std::string dbName;
};

class PathSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(PathSplit, CutsAfterTheLastSeparator)
{
    const SplitCase& c = GetParam();
    const DatabasePath db = SplitDatabasePath(c.path);
    EXPECT_EQ(db.dbPath, c.path);
    EXPECT_EQ(db.dbDir, c.dbDir);
    EXPECT_EQ(db.dbName, c.dbName);
    // The separator stays at the end of the folder, so joining the two parts without adding
    // anything gives the path back: "/data/" is "/data/" plus an empty name.
    EXPECT_EQ(db.dbDir + db.dbName, db.dbPath);
}

// Only '/' cuts. A backslash or a colon stays wherever it stands, as in "a\b/c.twk", which gives
// the folder "a\b/" and the name "c.twk".
INSTANTIATE_TEST_SUITE_P(
    Settings, PathSplit,
    ::testing::Values(SplitCase{"NoSeparator", "my.twk", "", "my.twk"}, SplitCase{"Empty", "", "", ""},
                      SplitCase{"ColonIsPartOfTheName", "dir/work:2024.twk", "dir/", "work:2024.twk"},
                      SplitCase{"ColonWithoutFolder", "C:my.twk", "", "C:my.twk"},
                      SplitCase{"BackslashIsPartOfTheName", "/d/back\\slash.twk", "/d/", "back\\slash.twk"},
                      SplitCase{"Slashes", "/home/ivan/my.twk", "/home/ivan/", "my.twk"},
                      SplitCase{"SlashLast", "a\\b/c.twk", "a\\b/", "c.twk"},
                      SplitCase{"TrailingSeparator", "/data/", "/data/", ""},
                      SplitCase{"Cyrillic", "/дом/база.twk", "/дом/", "база.twk"}),
    [](const auto& info) { return std::string(info.param.label); });

struct SettingsFixture : ::testing::Test
{
    TempDir exe;
    DatabasePath db;
    // Index and value of each number in the order delivered. Nothing clears it between reads, so a
    // second Read() in one test would append to it.
    std::vector<std::pair<int, std::int32_t>> applied;

    // Values are recorded as they arrive, so when ReadSettings throws, those delivered before the
    // error remain for the test to inspect.
    void Read()
    {
        ReadSettings(exe.dir(), db, [this](int index, std::int32_t value) { applied.emplace_back(index, value); });
    }
    std::string SettingsText() const { return ReadFile(exe.file("nastr.tkv")); }
};

TEST_F(SettingsFixture, FirstRunCreatesTheFileEmptyThenWritesPathAndDefaults)
{
    ASSERT_FALSE(SettingsFileExists(exe.dir()));
    CreateSettingsFile(exe.dir());
    EXPECT_TRUE(SettingsFileExists(exe.dir()));
    // Creation alone leaves an empty file, the path and the five default numbers come only with
    // CreateSettings.
    EXPECT_EQ(SettingsText(), "");
    CreateSettings(exe.dir(), SplitDatabasePath("/home/иван/my.twk"));
    EXPECT_EQ(SettingsText(), "/home/иван/my.twk\r\n240\r\n400\r\n160\r\n79\r\n79\r\n");
}

TEST_F(SettingsFixture, ReadsBackWhatWasWritten)
{
    const DatabasePath written = SplitDatabasePath("C:\\Мои документы\\база.twk");
    // The two extremes of a 32-bit integer must survive the trip through text. The smallest is
    // written as a subtraction because 2147483648 does not fit an int literal.
    WriteSettings(exe.dir(), written, {1024, -5, 0, 2147483647, -2147483647 - 1});
    Read();
    EXPECT_EQ(db, written);
    EXPECT_EQ(applied, (std::vector<std::pair<int, std::int32_t>>{
                           {0, 1024}, {1, -5}, {2, 0}, {3, 2147483647}, {4, -2147483647 - 1}}));
}

// SettingsFixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LineEnds : public SettingsFixture, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LineEnds, AllReadTheSame)
{
    // A std::string is needed here: the + below cannot join a string literal to a plain const
    // char*.
    const std::string end = GetParam();
    WriteFile(exe.file("nastr.tkv"), "/d/x.twk" + end + "1" + end + "2" + end + "3" + end + "4" + end + "5" + end);
    Read();
    EXPECT_EQ(db, SplitDatabasePath("/d/x.twk"));
    EXPECT_EQ(applied, (std::vector<std::pair<int, std::int32_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
}

INSTANTIATE_TEST_SUITE_P(Settings, LineEnds, ::testing::Values("\r\n", "\n", "\r"));

// Some editors put a byte-order mark in front of a UTF-8 file; it is no part of the path.
TEST_F(SettingsFixture, ByteOrderMarkBeforeThePathIsDropped)
{
    WriteFile(exe.file("nastr.tkv"), "\xEF\xBB\xBF/d/база.twk\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
    Read();
    EXPECT_EQ(db, SplitDatabasePath("/d/база.twk"));
    EXPECT_EQ(applied.size(), 5u);
}

// A FIFO would block the start-up until something writes to it; a device might never end.
TEST_F(SettingsFixture, NotARegularFileIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(exe.file("nastr.tkv").c_str(), 0600), 0);
    try
    {
        Read();
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::invalid_argument);
        EXPECT_NE(
            std::string(error.what()).find("settings file " + exe.file("nastr.tkv") + ", which is not a regular file"),
            std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(applied.empty());
}

// The word "seventh" is no integer, yet it raises no error, because reading stops after the path
// and five numbers. Writing replaces the whole file, so the extra lines do not survive it.
TEST_F(SettingsFixture, IgnoresLinesAfterTheSixthAndTheNextWriteDropsThem)
{
    WriteFile(exe.file("nastr.tkv"), "/d/x.twk\r\n1\r\n2\r\n3\r\n4\r\n5\r\nseventh\r\nabc\r\n");
    Read();
    EXPECT_EQ(applied.size(), 5u);
    WriteSettings(exe.dir(), db, {1, 2, 3, 4, 5});
    EXPECT_EQ(SettingsText(), "/d/x.twk\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
}

struct BadFileCase
{
    const char* label;
    std::string content;
    std::string message;
    int lineNumber;
    std::vector<std::pair<int, std::int32_t>> appliedFirst;
    std::string dbPath;
};

class BadSettings : public SettingsFixture, public ::testing::WithParamInterface<BadFileCase>
{
};

// Reading is not all or nothing: the path and the numbers ahead of the bad line have already taken
// effect when SettingsError is thrown.
TEST_P(BadSettings, ApplyTheLinesBeforeTheBadOneThenFail)
{
    const BadFileCase& c = GetParam();
    WriteFile(exe.file("nastr.tkv"), c.content);
    try
    {
        Read();
        FAIL() << "no error";
    }
    catch (const SettingsError& error)
    {
        EXPECT_STREQ(error.what(), c.message.c_str());
        EXPECT_EQ(error.lineNumber(), c.lineNumber);
        EXPECT_EQ(error.path(), exe.file("nastr.tkv"));
    }
    EXPECT_EQ(applied, c.appliedFirst);
    EXPECT_EQ(db, SplitDatabasePath(c.dbPath));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettings,
    ::testing::Values(BadFileCase{"WordOnLineFour",
                                  "/d/x.twk\r\n640\r\n480\r\nabc\r\n5\r\n6\r\n",
                                  "\"abc\" is an invalid integer",
                                  4,
                                  {{0, 640}, {1, 480}},
                                  "/d/x.twk"},
                      BadFileCase{
                          "EndsEarly", "/d/x.twk\r\n640\r\n", "\"\" is an invalid integer", 3, {{0, 640}}, "/d/x.twk"},
                      BadFileCase{"Empty", "", "\"\" is an invalid integer", 2, {}, ""},
                      BadFileCase{"Blank", "x\r\n 1\r\n", "\" 1\" is an invalid integer", 2, {}, "x"}),
    [](const auto& info) { return std::string(info.param.label); });

// Only '/' separates folders here, so the archives of such a database go beside it and hold its whole name.
class NamesWithOtherSeparators : public ::testing::TestWithParam<const char*>
{
};

TEST_P(NamesWithOtherSeparators, GetTheirArchivesBesideThemUnderTheWholeName)
{
    const TempDir dir;
    const std::string name = GetParam();
    WriteFile(dir.file(name), "the previous database");
    BackupDatabase(SplitDatabasePath(dir.file(name)));
    std::vector<std::string> expected{name, "wb1.zip"};
    // The two names sort on different sides of "wb1.zip", "back..." before it and "work..." after
    // it, so the expected list cannot be written in one fixed order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryEntries(dir.path()), expected);
    EXPECT_TRUE(IsBackupArchiveOf(dir.file("wb1.zip"), name, "the previous database", FileMtime(dir.file(name))));
}

INSTANTIATE_TEST_SUITE_P(Settings, NamesWithOtherSeparators, ::testing::Values("work:2024.twk", "back\\slash.twk"));

// Both creating functions must throw and leave the directory in place, rather than replace it with
// a file.
TEST_F(SettingsFixture, DirectoryNamedLikeTheFileIsNoSettingsAndCannotBeCreated)
{
    std::filesystem::create_directory(exe.file("nastr.tkv"));
    EXPECT_FALSE(SettingsFileExists(exe.dir()));
    EXPECT_THROW(CreateSettingsFile(exe.dir()), std::system_error);
    EXPECT_THROW(CreateSettings(exe.dir(), SplitDatabasePath("/d/x.twk")), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(exe.file("nastr.tkv")));
}

// A missing file is reported as a system error with its code, not as a SettingsError with a line
// number, and no value is delivered.
TEST_F(SettingsFixture, MissingFileFailsWithTheSystemReasonAndThePath)
{
    try
    {
        Read();
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find(exe.file("nastr.tkv")), std::string::npos) << error.what();
    }
    EXPECT_TRUE(applied.empty());
}
} // namespace
