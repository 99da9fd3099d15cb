/*
 * Tests the reading and writing of files: replacing a file as a whole, creating an empty one,
 * reading it in one go or in pieces, and the errors these raise. The tests built on ReplaceFixture
 * work in a fresh temporary folder and then look at the content, the mode or the folder's entries,
 * which would show a temporary file left behind. Cases that change the user or limit the file size
 * run in a child process, because those settings would otherwise stay with later tests. Side files
 * beside a database are tested apart, as they refuse the links an ordinary save follows.
 */
#include "core/files.h"

#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
// GoogleTest builds a new fixture for each test and each parameter, so no file carries over. path
// names a file that does not exist until the test makes it, and dir must come first because path
// is built from it.
struct ReplaceFixture : ::testing::Test
{
    TempDir dir;
    std::string path = dir.file("data.bin");
};

TEST_F(ReplaceFixture, NewFileGetsModeOwnerReadWriteWhateverTheUmask)
{
    // With umask 0 nothing is masked out, so 0600 can come only from the code that creates the
    // file. The umask belongs to the whole process and is put back before the checks.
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

// Replacing goes through a new temporary file, which would otherwise end up with a mode of its
// own; the old file's mode has to be carried over to it. A file of 0640, for example, must come
// out as 0640 again.
TEST_P(ReplacedModes, AreKept)
{
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
    ReplaceFileAtomically(path, "replacement", "test file");
    EXPECT_EQ(ReadFile(path), "replacement");
    EXPECT_EQ(FileMode(path), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, ReplacedModes, ::testing::Values(0600, 0640, 0644, 0755));

// A rename onto the link itself would turn it into a plain file and leave real.bin old. The save
// has to work on the link's target, and the listing of the second folder shows that no temporary
// file stays there.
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

// Owner and group that no account of the test machine needs to have.
constexpr uid_t kOtherUser = 12345;
constexpr gid_t kOtherGroup = 12345;
// The unprivileged account a root test run drops to ("nobody").
constexpr uid_t kUnprivileged = 65534;

bool RunAsRoot()
{
    return ::geteuid() == 0;
}

// In a child process: a root test run becomes kUnprivileged; any other run is unprivileged already.
void DropRoot()
{
    // The order matters: groups first, user last, because after setresuid the process lacks the
    // right to change its groups. Setting the real, effective and saved ids together leaves no way
    // back to root. In a run that is not root the first condition is false and nothing changes.
    if (RunAsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
                        ::setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0))
        throw std::system_error(errno, std::generic_category(), "cannot drop root");
}

struct Owner
{
    uid_t user;
    gid_t group;
};

Owner OwnerOf(const std::string& path)
{
    struct stat info
    {
    };
    // Follows links, so the ids are those of the target. A failed call throws instead of returning
    // the zeroed ids, which would read as root.
    if (::stat(path.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + path);
    return {info.st_uid, info.st_gid};
}

struct UnprivilegedCase
{
    const char* label;
    mode_t mode;
    bool foreignGroup; // the file's group is one its owner is not in
    int error;         // 0: the file is replaced
};

class UnprivilegedSaves : public ReplaceFixture, public ::testing::WithParamInterface<UnprivilegedCase>
{
};

// The mode and the folder entries must be the same whether the save works or not, so they are
// checked before the two outcomes part. A refused save must also leave the content old and say so
// in its message.
TEST_P(UnprivilegedSaves, ReplaceOnlyWhatTheUserCouldWriteAndKeepTheRest)
{
    const UnprivilegedCase& c = GetParam();
    WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (RunAsRoot())
    {
        // The temporary file is made in this folder, so after dropping root the child needs write
        // access to it.
        ASSERT_EQ(::chown(dir.path().c_str(), kUnprivileged, kUnprivileged), 0);
        ASSERT_EQ(::chown(path.c_str(), kUnprivileged, c.foreignGroup ? kOtherGroup : kUnprivileged), 0);
    }
    else if (c.foreignGroup)
    {
        GTEST_SKIP() << "only root can give a file a group its owner is not in";
    }

    const ChildOutcome outcome = RunInChild([&] {
        DropRoot();
        ReplaceFileAtomically(path, "new", "test file");
    });

    EXPECT_EQ(FileMode(path), c.mode);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"data.bin"});
    if (c.error == 0)
    {
        EXPECT_FALSE(outcome.threw) << outcome.message;
        EXPECT_EQ(ReadFile(path), "new");
        return;
    }
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, c.error) << outcome.message;
    EXPECT_NE(outcome.message.find(std::strerror(c.error)), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(path + " (the previous file was kept)"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile(path), "old");
}

// A rename asks for write permission on the folder only, so files of mode 0444 and 0400 would be
// replaced unless the save looks at the file's own permissions; both must give EACCES. In the last
// case the owner may write the file but may not give a new one a group it is not in, so the save
// stops with EPERM instead of changing who has access.
INSTANTIATE_TEST_SUITE_P(Files, UnprivilegedSaves,
                         ::testing::Values(UnprivilegedCase{"ReadOnlyForAll", 0444, false, EACCES},
                                           UnprivilegedCase{"ReadOnlyForTheOwner", 0400, false, EACCES},
                                           UnprivilegedCase{"Writable", 0640, false, 0},
                                           UnprivilegedCase{"GroupTheOwnerIsNotIn", 0660, true, EPERM}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ReplaceFixture, RootSavingAnotherUsersFileKeepsItsOwnerGroupAndMode)
{
    if (!RunAsRoot())
        GTEST_SKIP() << "only root can save another user's file";
    WriteFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Root creates the temporary file as root, so user, group and mode have to be handed over to
    // it; otherwise the owner would lose the file at the first save.
    ReplaceFileAtomically(path, "new", "test file");
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(OwnerOf(path).user, kOtherUser);
    EXPECT_EQ(OwnerOf(path).group, kOtherGroup);
    EXPECT_EQ(FileMode(path), 0640u);
}

struct DanglingLinkCase
{
    const char* label;
    // Makes the links at `link` and gives the path, still absent, that they lead to.
    std::function<std::string(const std::string& link, const TempDir& elsewhere)> makeLinks;
};

class DanglingLinks : public ReplaceFixture, public ::testing::WithParamInterface<DanglingLinkCase>
{
};

// An absent target is created through the links with the mode of any new file, 0600, and the links
// stay. Reading through path at the end shows that the links really lead to the file written.
TEST_P(DanglingLinks, AreSavedThroughToTheFileTheyName)
{
    const TempDir elsewhere;
    const std::string target = GetParam().makeLinks(path, elsewhere);
    ASSERT_FALSE(std::filesystem::exists(target));

    ReplaceFileAtomically(path, "new", "test file");

    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(FileMode(target), 0600u);
    EXPECT_EQ(ReadFile(path), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DanglingLinks,
    ::testing::Values(DanglingLinkCase{"Absolute",
                                       [](const std::string& link, const TempDir& elsewhere) {
                                           std::filesystem::create_symlink(elsewhere.file("real.bin"), link);
                                           return elsewhere.file("real.bin");
                                       }},
                      DanglingLinkCase{"RelativeToTheLinksFolder",
                                       [](const std::string& link, const TempDir&) {
                                           // For a link /t/data.bin this gives /t/ with its slash.
                                           // The text sub/real.bin inside the link counts from the
                                           // link's folder, so resolving it from the working
                                           // directory would miss the target.
                                           const std::string folder = link.substr(0, link.rfind('/') + 1);
                                           std::filesystem::create_directory(folder + "sub");
                                           std::filesystem::create_symlink("sub/real.bin", link);
                                           return folder + "sub/real.bin";
                                       }},
                      DanglingLinkCase{"ChainOfTwo",
                                       [](const std::string& link, const TempDir& elsewhere) {
                                           // The path leads to second, and second to real.bin.
                                           // Stopping after one step would replace the link second
                                           // with a file.
                                           std::filesystem::create_symlink(elsewhere.file("real.bin"),
                                                                           elsewhere.file("second"));
                                           std::filesystem::create_symlink(elsewhere.file("second"), link);
                                           return elsewhere.file("real.bin");
                                       }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ReplaceFixture, LinkLoopIsRefused)
{
    // The link names itself, data.bin in its own folder, so following it never ends. The system's
    // error for this is ELOOP, which the save has to pass on with the path.
    std::filesystem::create_symlink("data.bin", path);
    try
    {
        ReplaceFileAtomically(path, "new", "test file");
        FAIL() << "no error";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::too_many_symbolic_link_levels);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"data.bin"});
}

// A save also clears what killed saves of the same file left. To be removed, an entry must be a
// regular file, not locked, and named x.twk.partial- plus six letters or digits: Ab12Cd has six
// and goes, abcde has five and stays.
TEST(LeftoverTemporaryFiles, OfTheSameFileAreRemovedAndNothingElse)
{
    const TempDir dir;
    const std::string path = dir.file("x.twk");
    WriteFile(path, "old");
    for (const char* leftover : {"x.twk.partial-Ab12Cd", "x.twk.partial-zz99ZZ"})
        WriteFile(dir.file(leftover), "left by a killed save");
    const std::vector<std::string> userFiles{
        "x.twk.backup1",
        "x.twk.partial-abcde",   // too short for a temporary name
        "x.twk.partial-abcdefg", // too long
        "x.twk.partial-ab.def",  // a character the save never puts there
        "y.twk.partial-Ab12Cd",  // another file's
        "x.twk.partial-Busy12",  // locked: a save in progress
    };
    for (const std::string& name : userFiles)
        WriteFile(dir.file(name), "kept");
    // Dir123 and Lnk123 fit the name pattern, so here it is the type of the entry that keeps them.
    std::filesystem::create_directory(dir.file("x.twk.partial-Dir123"));
    std::filesystem::create_symlink(dir.file("x.twk.backup1"), dir.file("x.twk.partial-Lnk123"));
    // A flock lock belongs to the open file, not to the process, so this descriptor blocks an
    // attempt through another open even in the same process. It must stay open until the save is
    // over.
    const FileDescriptor busy(::open(dir.file("x.twk.partial-Busy12").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(busy.get(), LOCK_EX), 0);

    ReplaceFileAtomically(path, "new", "test file");

    std::vector<std::string> kept = userFiles;
    kept.insert(kept.end(), {"x.twk", "x.twk.partial-Dir123", "x.twk.partial-Lnk123"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(DirectoryEntries(dir.path()), kept);
    EXPECT_EQ(ReadFile(path), "new");
    for (const std::string& name : userFiles)
        EXPECT_EQ(ReadFile(dir.file(name)), "kept") << name;
}

struct NotAFileCase
{
    const char* label;
    std::function<void(const std::string& path)> make;
    std::errc reason;
    const char* says; // a part of the message
};

class NotRegularFiles : public ReplaceFixture, public ::testing::WithParamInterface<NotAFileCase>
{
};

// Reading a FIFO would wait for a writer and /dev/zero would never end; writing either makes no sense.
TEST_P(NotRegularFiles, AreRefusedAtOnceAndLeftAsTheyAre)
{
    GetParam().make(path);
    // symlink_status does not follow links, so for the link to /dev/zero this records a link, and
    // a link replaced by a file would show at the end.
    const auto kind = std::filesystem::symlink_status(path).type();
    // The three run in turn on the same object, so a later one also depends on the earlier ones
    // having left it alone.
    const std::function<void()> uses[] = {[&] { ReadRegularFile(path, "test file"); },
                                          [&] { CreateEmptyFile(path, "test file"); },
                                          [&] { ReplaceFileAtomically(path, "bytes", "test file"); }};
    for (const auto& use : uses)
    {
        try
        {
            use();
            ADD_FAILURE() << "no error";
        }
        catch (const std::system_error& error)
        {
            EXPECT_EQ(error.code(), GetParam().reason) << error.what();
            EXPECT_NE(std::string(error.what()).find("test file " + path), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"data.bin"});
}

// The link leads to a character device, which is why it is reported like the FIFO. A directory
// keeps the system's own error and wording.
INSTANTIATE_TEST_SUITE_P(
    Files, NotRegularFiles,
    ::testing::Values(NotAFileCase{"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                                   std::errc::invalid_argument, "which is not a regular file"},
                      NotAFileCase{"LinkToDevZero",
                                   [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
                                   std::errc::invalid_argument, "which is not a regular file"},
                      NotAFileCase{"Directory",
                                   [](const std::string& path) { std::filesystem::create_directory(path); },
                                   std::errc::is_a_directory, "Is a directory"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ReplaceFixture, FailedWriteKeepsThePreviousFileByteForByte)
{
    // The line ending and the control bytes would show a change made by text handling. The old
    // file is far below the 4096 limit, so only the new content can run into it.
    const std::string old = "the previous file, which must survive\r\n" + std::string(100, '\x01');
    WriteFile(path, old);
    // 10000 bytes cannot be written under a limit of 4096, so the write fails part way with EFBIG,
    // much as it would on a full disk. Since the bytes go to the temporary file, the old one is
    // not yet touched.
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

// The window words its messages from the parts of the error; the command-line tool prints what().
struct FileErrorCase
{
    const char* label;
    std::function<void(const TempDir& dir)> fail;
    const char* below; // the path the error names, below the temporary directory
    int error;
    FileError::Parts expected; // path left empty: it is `below`
    // What stands between the path and the reason, empty when there is nothing to add.
    const char* englishSentence;
};

class FileErrors : public ::testing::TestWithParam<FileErrorCase>
{
};

// For the directory case, what() has to read "Cannot write test file", the path, "(the previous
// file was kept):" and the system's text for EISDIR. The parts must carry the same facts
// separately, so that another text can be built without taking this one apart.
TEST_P(FileErrors, NameTheStepTheFileAndWhatWasKept)
{
    const FileErrorCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.file(c.below);
    try
    {
        c.fail(dir);
        FAIL() << "no error";
    }
    catch (const FileError& error)
    {
        EXPECT_EQ(error.code().value(), c.error);
        EXPECT_EQ(error.parts().action, c.expected.action);
        EXPECT_EQ(error.parts().kind, c.expected.kind);
        EXPECT_EQ(error.parts().path, path);
        EXPECT_EQ(error.parts().notRegularFile, c.expected.notRegularFile);
        EXPECT_EQ(error.parts().previousKept, c.expected.previousKept);
        EXPECT_EQ(std::string(error.what()), "Cannot " + c.expected.action + " test file " + path + c.englishSentence +
                                                 ": " + std::strerror(c.error));
    }
}

// The inner braces give action, kind, path, notRegularFile and previousKept, in that order.
INSTANTIATE_TEST_SUITE_P(
    Files, FileErrors,
    ::testing::Values(FileErrorCase{"DirectoryInThePlaceOfTheTarget",
                                    [](const TempDir& dir) {
                                        std::filesystem::create_directory(dir.file("data.bin"));
                                        ReplaceFileAtomically(dir.file("data.bin"), "bytes", "test file");
                                    },
                                    "data.bin",
                                    EISDIR,
                                    {"write", "test file", "", false, true},
                                    " (the previous file was kept)"},
                      FileErrorCase{"NewFileInAMissingFolder",
                                    [](const TempDir& dir) {
                                        // There was no file before, so nothing is said to be kept,
                                        // and the step that fails is the making of the temporary
                                        // file.
                                        ReplaceFileAtomically(dir.file("missing/data.bin"), "bytes", "test file");
                                    },
                                    "missing/data.bin",
                                    ENOENT,
                                    {"create a temporary file for", "test file", "", false, false},
                                    ""},
                      FileErrorCase{"FifoRead",
                                    [](const TempDir& dir) {
                                        ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
                                        // No process writes to this FIFO, so a plain blocking open
                                        // would hang; the call has to find out the type without
                                        // waiting.
                                        ReadRegularFile(dir.file("fifo"), "test file");
                                    },
                                    "fifo",
                                    EINVAL,
                                    {"read", "test file", "", true, false},
                                    ", which is not a regular file"},
                      FileErrorCase{"MissingFileRead",
                                    [](const TempDir& dir) { ReadWholeFile(dir.file("absent"), "test file"); },
                                    "absent",
                                    ENOENT,
                                    {"open", "test file", "", false, false},
                                    ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReadWholeFile, ReadsEveryByte)
{
    const TempDir dir;
    std::string bytes;
    // 251 is prime, so the pattern does not repeat in step with a power-of-two buffer, and a lost,
    // doubled or swapped block shows. The values 0 to 250 include zero bytes and bytes above 127.
    for (int i = 0; i < 200000; ++i)
        bytes.push_back(static_cast<char>(i % 251));
    WriteFile(dir.file("f"), bytes);
    EXPECT_EQ(ReadWholeFile(dir.file("f"), "test file"), bytes);
    EXPECT_EQ(ReadRegularFile(dir.file("f"), "test file"), bytes);
}

TEST(RegularFileReader, ReadsInPiecesUpToTheEnd)
{
    const TempDir dir;
    WriteFile(dir.file("f"), "0123456789");
    RegularFileReader reader(dir.file("f"), "test file");
    std::string read;
    // A call appends to the string and goes on where the last one stopped. A limit of 0 adds
    // nothing instead of meaning no limit; leaving it out reads to the end, and after the end a
    // call adds nothing and is no error.
    reader.AppendTo(read, 4);
    EXPECT_EQ(read, "0123");
    reader.AppendTo(read, 0);
    EXPECT_EQ(read, "0123");
    reader.AppendTo(read);
    EXPECT_EQ(read, "0123456789");
    reader.AppendTo(read, 4);
    EXPECT_EQ(read, "0123456789");
}

// Input the user hands over may come through a pipe.
TEST(ReadWholeFile, ReadsAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const FileDescriptor readEnd(fds[0]);
    {
        // The write end has to close before the read: as long as one is open, a reader of an empty
        // pipe waits for more instead of seeing the end. The five bytes fit in the pipe's buffer,
        // so the write needs no waiting reader.
        const FileDescriptor writeEnd(fds[1]);
        ASSERT_EQ(::write(writeEnd.get(), "piped", 5), 5);
    }
    // /dev/fd/N opens descriptor N by name. ReadWholeFile must take it although it is no regular
    // file, which ReadRegularFile would refuse.
    EXPECT_EQ(ReadWholeFile("/dev/fd/" + std::to_string(readEnd.get()), "test file"), "piped");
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
    // A link to a file counts as a regular file, so the check looks at the target.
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
    // 0644 differs from the 0600 of a new file, so the last check would catch a file deleted and
    // made again instead of truncated.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    CreateEmptyFile(path, "test file");
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(FileMode(path), 0644u);
}

// The writers of files beside a database, each given the path where a link was planted.
struct SideFileWriterCase
{
    const char* name;
    std::function<void(const std::string& path)> write;
};

class SideFileWriters : public ::testing::TestWithParam<SideFileWriterCase>
{
};

// Links someone else planted beside a database: one to a file of the user's, one to where the user has no
// file yet. Neither is followed: the writer fails naming the path, and the files the links name stay as
// they were or absent.
TEST_P(SideFileWriters, RefuseLinksAndWriteNothingThroughThem)
{
    const TempDir dir;
    const std::string own = dir.file("own.txt");
    WriteFile(own, "the user's own file");
    for (const std::string& target : {own, dir.file("not-yet.txt")})
    {
        const std::string planted = dir.file("side");
        // Removes the link itself, not the file it names; in the first round nothing is there.
        std::filesystem::remove(planted);
        std::filesystem::create_symlink(target, planted);
        try
        {
            GetParam().write(planted);
            ADD_FAILURE() << "a link to " << target << " was written through";
        }
        catch (const FileError& error)
        {
            // This is the same code as for a link loop, so symbolicLink is checked too, and the
            // message must say that the path is a link.
            EXPECT_EQ(error.code().value(), ELOOP);
            EXPECT_TRUE(error.parts().symbolicLink);
            EXPECT_EQ(error.parts().path, planted);
            EXPECT_NE(std::string(error.what()).find(planted + ", which is a symbolic link"), std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(std::filesystem::is_symlink(planted));
    }
    EXPECT_EQ(ReadFile(own), "the user's own file");
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"own.txt", "side"}));
}

// Both differ here from ReplaceFileAtomically, which saves through a link at its path.
INSTANTIATE_TEST_SUITE_P(Files, SideFileWriters,
                         ::testing::Values(SideFileWriterCase{"Replace",
                                                              [](const std::string& path) {
                                                                  ReplaceSideFileAtomically(path, "x", "test file");
                                                              }},
                                           SideFileWriterCase{"CreateEmpty",
                                                              [](const std::string& path) {
                                                                  CreateEmptySideFile(path, "test file");
                                                              }}),
                         [](const auto& info) { return std::string(info.param.name); });

// For a path that is no link the rules are those of ReplaceFileAtomically: 0600 for a new file,
// the old mode kept for an existing one. The suite name does not clash with the table tests above,
// whose full name starts with Files/.
TEST(SideFileWriters, ReplaceARegularFileLikeTheDatabaseSave)
{
    const TempDir dir;
    const std::string path = dir.file("side");
    ReplaceSideFileAtomically(path, "first", "test file");
    EXPECT_EQ(FileMode(path), 0600u);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ReplaceSideFileAtomically(path, "second", "test file");
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(FileMode(path), 0640u);
}
} // namespace
