#include "files.h"

#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {
struct ReplaceFixture : ::testing::Test
{
    TempDir dir;
    std::string path = dir.file("data.bin");
};

TEST_F(ReplaceFixture, NewFileGetsModeOwnerReadWriteWhateverTheUmask)
{
    const mode_t previous = ::umask(0);
    ReplaceFileAtomically(path, "new content", "test file");
    ::umask(previous);
    EXPECT_EQ(ReadFile(path), "new content");
    EXPECT_EQ(FileMode(path), 0600u);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"data.bin"});
}

class ReplacedModes : public ReplaceFixture, public ::testing::WithParamInterface<mode_t>
{
};

TEST_P(ReplacedModes, AreKept)
{
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
    ReplaceFileAtomically(path, "replacement", "test file");
    EXPECT_EQ(ReadFile(path), "replacement");
    EXPECT_EQ(FileMode(path), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, ReplacedModes, ::testing::Values(0600, 0640, 0644, 0755, 0400));

TEST_F(ReplaceFixture, SymbolicLinkStaysAndItsTargetIsReplaced)
{
    TempDir elsewhere;
    const std::string target = elsewhere.file("real.bin");
    WriteFile(target, "old");
    std::filesystem::create_symlink(target, path);

    ReplaceFileAtomically(path, "replacement", "test file");

    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(target), "replacement");
    EXPECT_EQ(DirectoryEntries(elsewhere.path()), std::vector<std::string>{"real.bin"});
}

TEST_F(ReplaceFixture, FailedWriteKeepsThePreviousFileByteForByte)
{
    const std::string old = "the previous file, which must survive\r\n" + std::string(100, '\x01');
    WriteFile(path, old);
    const ChildOutcome outcome =
        RunWithFileSizeLimit([&] { ReplaceFileAtomically(path, std::string(10000, 'x'), "test file"); }, 4096);
    ASSERT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, EFBIG);
    EXPECT_NE(outcome.message.find(std::strerror(EFBIG)), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(path), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("kept"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile(path), old);
    // The temporary file is cleaned away.
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"data.bin"});
}

TEST_F(ReplaceFixture, DirectoryInThePlaceOfTheTargetFailsAndStays)
{
    std::filesystem::create_directory(path);
    WriteFile(path + "/inside", "kept");
    try
    {
        ReplaceFileAtomically(path, "bytes", "test file");
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(path + "/inside"), "kept");
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"data.bin"});
}

struct MissingPlaceCase
{
    const char* label;
    const char* below; // path below the temporary directory
    std::errc reason;
};

class UnreachablePaths : public ReplaceFixture, public ::testing::WithParamInterface<MissingPlaceCase>
{
};

TEST_P(UnreachablePaths, FailWithTheSystemReasonAndThePath)
{
    WriteFile(dir.file("plain-file"), "x");
    const std::string target = dir.file(GetParam().below);
    try
    {
        ReplaceFileAtomically(target, "bytes", "test file");
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), GetParam().reason);
        EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(std::make_error_code(GetParam().reason).message()), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreachablePaths,
    ::testing::Values(MissingPlaceCase{"NoSuchDirectory", "missing/data.bin", std::errc::no_such_file_or_directory},
                      MissingPlaceCase{"FileAsDirectory", "plain-file/data.bin", std::errc::not_a_directory}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReadWholeFile, ReadsEveryByte)
{
    const TempDir dir;
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.push_back(static_cast<char>(i % 251));
    WriteFile(dir.file("f"), bytes);
    EXPECT_EQ(ReadWholeFile(dir.file("f"), "test file"), bytes);
}

TEST(ReadWholeFile, MissingFileNamesThePathAndTheReason)
{
    const TempDir dir;
    try
    {
        ReadWholeFile(dir.file("absent"), "test file");
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        const std::string text = error.what();
        EXPECT_NE(text.find(dir.file("absent")), std::string::npos) << text;
        EXPECT_NE(text.find("test file"), std::string::npos) << text;
    }
}

TEST(PathKinds, RegularFilesDirectoriesAndNothing)
{
    const TempDir dir;
    WriteFile(dir.file("file"), "");
    std::filesystem::create_directory(dir.file("directory"));
    std::filesystem::create_symlink(dir.file("file"), dir.file("link"));
    EXPECT_TRUE(IsRegularFile(dir.file("file")));
    EXPECT_TRUE(IsRegularFile(dir.file("link")));
    EXPECT_FALSE(IsRegularFile(dir.file("directory")));
    EXPECT_FALSE(IsRegularFile(dir.file("absent")));
    EXPECT_TRUE(PathExists(dir.file("file")));
    EXPECT_TRUE(PathExists(dir.file("directory")));
    EXPECT_FALSE(PathExists(dir.file("absent")));
}

TEST(CreateEmptyFile, CreatesWithOwnerModeOrTruncatesKeepingTheMode)
{
    const TempDir dir;
    const std::string path = dir.file("f");
    CreateEmptyFile(path, "test file");
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(FileMode(path), 0600u);
    WriteFile(path, "something");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    CreateEmptyFile(path, "test file");
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(FileMode(path), 0644u);
}
} // namespace
