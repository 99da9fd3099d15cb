// Hostile and damaged files: each is refused with a message that says what is wrong, and no file
// changes. Databases go through the real command-line tool (check and import), settings through the core.
#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/md5.h"
#include "core/settings.h"
#include "directory_snapshot.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace {
constexpr const char* kPassword = "secret";
constexpr const char* kRejected = "wrong password or damaged file";

// A database file enciphered with kPassword: fresh header lines, then `body` as it is.
std::string WithHeader(const std::string& body)
{
    tlines lines = SplitLines(body);
    AddHeaderLines(lines);
    return EncipherText(JoinLines(lines), DeriveCipherKey(kPassword));
}

std::string ReferenceDatabase()
{
    return ReadFile(std::string(TARNWICK_VECTORS) + "/basic.twk");
}

std::string FlippedBitInCheckLine()
{
    std::string file = ReferenceDatabase();
    file[5] ^= 0x01; // bytes 4 to 7 of a block are stored as they are: this is a digit of the check line
    return file;
}

struct BadDatabase
{
    const char* name;
    std::function<std::string()> bytes; // nothing: a directory stands at the database's path
    int exitCode;
    const char* message; // a part of the tool's message
};

std::string Bytes(std::size_t count, char byte)
{
    return std::string(count, byte);
}

const BadDatabase kBadDatabases[] = {
    {"Empty", [] { return std::string(); }, 2, kRejected},
    {"OneByte", [] { return ReferenceDatabase().substr(0, 1); }, 2, kRejected},
    {"SevenBytes", [] { return ReferenceDatabase().substr(0, 7); }, 2, kRejected},
    {"OnlyZeroBytes", [] { return Bytes(64, '\0'); }, 2, kRejected},
    {"FlippedBitInCheckLine", FlippedBitInCheckLine, 2, kRejected},
    {"NegativeSectionCount", [] { return WithHeader(JoinLines({"-1"})); }, 3,
     "line 1 (section count): a negative count"},
    {"HugeSectionCount",
     [] {
         return WithHeader(JoinLines({"2147483647", "a"}));
     },
     3, "line 1 (section count): the count runs past the end of the text"},
    {"NegativeFieldCount",
     [] {
         return WithHeader(JoinLines({"1", "a", "1:0", "-1", "0", "1"}));
     },
     3, "line 4 (field count): a negative count"},
    {"MissingColon",
     [] {
         return WithHeader(JoinLines({"1", "a", "10", "0", "0", "1"}));
     },
     3, "line 3 (id line): no ':' between id and parent"},
    {"TwoColons",
     [] {
         return WithHeader(JoinLines({"1", "a", "1:0:0", "0", "0", "1"}));
     },
     3, "line 3 (id line): not two integers id:parent"},
    {"NonNumericId",
     [] {
         return WithHeader(JoinLines({"1", "a", "x:0", "0", "0", "1"}));
     },
     3, "line 3 (id line): not two integers id:parent"},
    {"FieldCountPastTheEnd",
     [] {
         return WithHeader(JoinLines({"1", "a", "1:0", "1000", "n", "v", "0", "0", "1"}));
     },
     3, "line 4 (field count): the count runs past the end of the text"},
    {"NotesCountPastTheEnd",
     [] {
         return WithHeader(JoinLines({"1", "a", "1:0", "0", "5", "x", "1"}));
     },
     3, "line 5 (notes line count): the count runs past the end of the text"},
    {"PathIsADirectory", nullptr, 1, "Cannot read database file"},
};

class BadDatabases : public ::testing::TestWithParam<BadDatabase>
{
};

// The password goes in on standard input, as the tool reads it. A tool that hangs is stopped, so the
// test fails instead of waiting for its own time limit. The tool's path reaches the shell as $0, so a
// checkout whose path holds spaces works too.
ProgramResult RunTool(const std::string& arguments)
{
    return RunProgram({"/bin/sh", "-c",
                       std::string("printf '%s\\n' ") + kPassword + " | timeout 60 \"$0\" " + arguments, TARNWICK_CLI});
}

TEST_P(BadDatabases, AreRefusedWithTheirReasonAndLeftAlone)
{
    const BadDatabase& bad = GetParam();
    const TempDir temp;
    const std::string db = temp.file("db.twk");
    if (bad.bytes)
        WriteFile(db, bad.bytes());
    else
        std::filesystem::create_directory(db);
    WriteFile(temp.file("store.json"), R"({"sections":[]})");
    const DirectorySnapshot before = TakeSnapshot(temp.path());

    for (const std::string& command : {"check " + db, "import " + db + " " + temp.file("store.json")})
    {
        SCOPED_TRACE(command);
        const ProgramResult result = RunTool(command);
        EXPECT_EQ(result.exitCode, bad.exitCode) << result.output;
        EXPECT_NE(result.output.find(bad.message), std::string::npos) << result.output;
        if (!bad.bytes)
        {
            EXPECT_NE(result.output.find(std::strerror(EISDIR)), std::string::npos) << result.output;
        }
    }
    EXPECT_EQ(TakeSnapshot(temp.path()), before) << "a refused file was changed or a file appeared";
}

INSTANTIATE_TEST_SUITE_P(Faults, BadDatabases, ::testing::ValuesIn(kBadDatabases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NotAFile
{
    const char* name;
    const char* linkTarget; // nothing: a FIFO
};

class NotRegularDatabaseFiles : public ::testing::TestWithParam<NotAFile>
{
};

// A FIFO would keep the tool waiting for a writer, /dev/zero would fill the memory.
TEST_P(NotRegularDatabaseFiles, AreRefusedAtOnceAndLeftAlone)
{
    const TempDir temp;
    const std::string db = temp.file("db.twk");
    if (GetParam().linkTarget)
        std::filesystem::create_symlink(GetParam().linkTarget, db);
    else
        ASSERT_EQ(::mkfifo(db.c_str(), 0600), 0);
    const auto kind = std::filesystem::symlink_status(db).type();
    WriteFile(temp.file("store.json"), R"({"sections":[]})");

    for (const std::string& command : {"check " + db, "import " + db + " " + temp.file("store.json")})
    {
        SCOPED_TRACE(command);
        const ProgramResult result = RunTool(command);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("Cannot read database file " + db + ", which is not a regular file"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find(std::strerror(EINVAL)), std::string::npos) << result.output;
    }
    EXPECT_EQ(std::filesystem::symlink_status(db).type(), kind);
    EXPECT_EQ(DirectoryEntries(temp.path()), (std::vector<std::string>{"db.twk", "store.json"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, NotRegularDatabaseFiles,
                         ::testing::Values(NotAFile{"Fifo", nullptr}, NotAFile{"DevZero", "/dev/zero"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the check line and the random line: accepted, and the store is empty.
TEST(HeaderOnlyDatabase, OpensAsAnEmptyStore)
{
    const TempDir temp;
    const std::string db = temp.file("db.twk");
    WriteFile(db, WithHeader(""));
    const DirectorySnapshot before = TakeSnapshot(temp.path());
    const ProgramResult result = RunTool("check " + db);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("sections: 0, fields: 0"), std::string::npos) << result.output;
    EXPECT_EQ(TakeSnapshot(temp.path()), before);
}

using namespace std::string_view_literals;

struct BadSettings
{
    const char* name;
    std::string_view text;
    const char* error; // empty when the file is accepted
    std::size_t sizesHandedOn;
    const char* dbPath;
};

const BadSettings kBadSettings[] = {
    {"NoLines", "", "\"\" is an invalid integer", 0, ""},
    {"OneLine", "/d/x.twk\r\n", "\"\" is an invalid integer", 0, "/d/x.twk"},
    {"FiveLines", "/d/x.twk\r\n1\r\n2\r\n3\r\n4\r\n", "\"\" is an invalid integer", 4, "/d/x.twk"},
    {"SevenLines", "/d/x.twk\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", "", 5, "/d/x.twk"},
    {"NulInASize", "/d/x.twk\r\n1\0 2\r\n"sv, "\"1\\0 2\" is an invalid integer", 0, "/d/x.twk"},
};

class BadSettingsFiles : public ::testing::TestWithParam<BadSettings>
{
};

TEST_P(BadSettingsFiles, SayWhichLineIsWrongAndChangeNothing)
{
    const BadSettings& bad = GetParam();
    const TempDir temp;
    WriteFile(SettingsPath(temp.dir()), bad.text);
    const DirectorySnapshot before = TakeSnapshot(temp.path());

    DatabasePath db;
    std::size_t handedOn = 0;
    std::string error;
    try
    {
        ReadSettings(temp.dir(), db, [&](int, std::int32_t) { ++handedOn; });
    }
    catch (const SettingsError& failure)
    {
        error = failure.what();
    }
    EXPECT_EQ(error, bad.error);
    EXPECT_EQ(handedOn, bad.sizesHandedOn);
    EXPECT_EQ(db.dbPath, bad.dbPath);
    EXPECT_EQ(TakeSnapshot(temp.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, BadSettingsFiles, ::testing::ValuesIn(kBadSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory in the settings file's place is no settings file, and the first-run creation says why it fails.
TEST(SettingsPathIsADirectory, CountsAsNoFileAndCannotBeCreated)
{
    const TempDir temp;
    std::filesystem::create_directory(SettingsPath(temp.dir()));
    const DirectorySnapshot before = TakeSnapshot(temp.path());
    EXPECT_FALSE(SettingsFileExists(temp.dir()));
    try
    {
        CreateSettingsFile(temp.dir());
        FAIL() << "a settings file was created over a directory";
    }
    catch (const std::system_error& failure)
    {
        EXPECT_EQ(failure.code().value(), EISDIR);
        EXPECT_NE(std::string(failure.what()).find("settings file " + SettingsPath(temp.dir())), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(TakeSnapshot(temp.path()), before);
}
} // namespace
