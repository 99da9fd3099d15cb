/*
 * Checks where ChooseProgramFolders puts the settings and database folders: beside the executable
 * when that folder is writable or already holds nastr.tkv, otherwise in tarnwick folders under the
 * configuration and data bases. The fixture lays out a small tree in a temporary folder, each test
 * shapes it, and Decide runs the choice in a forked child and brings the result back through a
 * pipe as lines of text. Folders the child makes stay on disk, so the tests check both the
 * returned Decision and the tree. Modes, owners and bases have to be set before Decide is called.
 */
#include "app/program_folders.h"

#include "core/files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {
// What ChooseProgramFolders did in the child: the two folders, or the kind of error and its text.
struct Decision
{
    std::string outcome; // "folders", "system_error" or "invalid_argument"
    std::string first;   // settingsDir, or the error's text
    std::string second;  // databaseDir
    // The errno value of a system_error; the other two outcomes report a literal 0.
    int errorCode = 0;
};

// The decision asks the kernel whether the folder may be written, and root may write anywhere, so
// whoever runs the tests, the decision runs in a child as an ordinary user.
class ProgramFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash matters: file names are appended directly, and the tests expect the
        // same spelling back.
        exeDir = temp.dir() + "bin/";
        // Neither base exists at the start, nor does their common parent, so a test can see which
        // folders of the chain were made.
        configHome = temp.path() + "/home/config";
        dataHome = temp.path() + "/home/data";
        ASSERT_EQ(::mkdir(exeDir.c_str(), 0755), 0);
        if (::geteuid() == 0)
        {
            // The record lives in static storage of the C library, so the two ids are copied out
            // at once.
            const passwd* nobody = ::getpwnam("nobody");
            ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to run the decision as";
            user = nobody->pw_uid;
            group = nobody->pw_gid;
            // The child gives up root, so it has to own the temporary folder to make "home" in it,
            // and bin/ to count as able to write there.
            ASSERT_EQ(::chown(temp.path().c_str(), user, group), 0);
            ASSERT_EQ(::chown(exeDir.c_str(), user, group), 0);
        }
    }

    void TearDown() override
    {
        ::chmod(exeDir.c_str(), 0755); // so the temporary folder can be removed
    }

    // Mode 0555 takes the write permission from the owner too. A test that needs a file in the
    // folder writes it before this call.
    void MakeExeDirReadOnly() { ASSERT_EQ(::chmod(exeDir.c_str(), 0555), 0); }

    // A folder that the user running the decision owns.
    void MakeOwnFolder(const std::string& folder, mode_t mode)
    {
        ASSERT_EQ(::mkdir(folder.c_str(), mode), 0) << folder;
        // The umask of the test process cuts the mode given to mkdir: 0750 under umask 077 would
        // become 0700. chmod sets it exactly.
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
    }

    // The umask is changed in the child only, so the tests' own files are unaffected. The report
    // has four lines: outcome, error number, then the two texts, the last one empty for an error.
    Decision Decide(mode_t umaskInChild = 022)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(pipeFds[0]);
            // Groups can be changed only while the process is still root, so setuid comes last.
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
                ::_exit(3);
            ::umask(umaskInChild);
            std::string report;
            try
            {
                const ProgramFolders folders = ChooseProgramFolders(exeDir, configHome, dataHome);
                report = "folders\n0\n" + folders.settingsDir + "\n" + folders.databaseDir;
            }
            catch (const std::system_error& error)
            {
                report = "system_error\n" + std::to_string(error.code().value()) + "\n" + error.what() + "\n";
            }
            catch (const std::invalid_argument& error)
            {
                report = "invalid_argument\n0\n" + std::string(error.what()) + "\n";
            }
            // A short write counts as a failure. _exit then ends the child without running
            // destructors or flushing stdio buffers it shares by copy with the parent.
            const bool written = ::write(pipeFds[1], report.data(), report.size()) == ssize_t(report.size());
            ::_exit(written ? 0 : 4);
        }
        ::close(pipeFds[1]);
        std::string report;
        char buffer[4096];
        // read returns 0 only once every write end is closed, hence the parent's own close above.
        // Reading comes before waitpid, because a child blocked on a full pipe would never exit.
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, std::size_t(got));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Exit code 3 means the ids could not be changed, 4 that the report was not written whole.
        // The raw status is printed: on Linux code 3 shows as 768.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed, status " << status;

        Decision decision;
        std::size_t start = 0;
        // Without a further newline the rest is returned, and after that empty strings. An empty
        // report therefore gives an empty outcome and error 0 instead of an exception.
        const auto nextLine = [&] {
            const std::size_t end = report.find('\n', start);
            std::string line = report.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? report.size() : end + 1;
            return line;
        };
        decision.outcome = nextLine();
        decision.errorCode = std::atoi(nextLine().c_str());
        decision.first = nextLine();
        decision.second = nextLine();
        return decision;
    }

    TempDir temp;
    std::string exeDir, configHome, dataHome;
    // For an ordinary user these ids make the chown in MakeOwnFolder change nothing; under root
    // SetUp replaces them.
    uid_t user = ::geteuid();
    gid_t group = ::getegid();
};

TEST_F(ProgramFoldersTest, AWritableFolderKeepsEverythingBesideTheExecutable)
{
    const Decision decision = Decide();
    EXPECT_EQ(decision.outcome, "folders");
    EXPECT_EQ(decision.first, exeDir);
    EXPECT_EQ(decision.second, exeDir);
    EXPECT_FALSE(PathExists(temp.path() + "/home")) << "a portable copy made per-user folders";
}

TEST_F(ProgramFoldersTest, AReadOnlyFolderHoldingTheSettingsFileStaysPortable)
{
    // Written first, since an ordinary user could not create it once the folder is read-only.
    WriteFile(exeDir + "nastr.tkv", "/media/stick/my.twk\r\n240\r\n400\r\n160\r\n79\r\n79\r\n");
    MakeExeDirReadOnly();
    const Decision decision = Decide();
    EXPECT_EQ(decision.outcome, "folders");
    EXPECT_EQ(decision.first, exeDir);
    EXPECT_EQ(decision.second, exeDir);
    EXPECT_FALSE(PathExists(temp.path() + "/home"));
}

// Every folder on the way is made private, even under a umask that would leave the owner unable to write.
TEST_F(ProgramFoldersTest, AnInstalledProgramUsesPrivatePerUserFolders)
{
    MakeExeDirReadOnly();
    // Under 0277 a folder asked for as 0700 comes out as 0500, and nothing could be made inside
    // it, so the mode has to be set apart from the umask.
    for (const mode_t umaskInChild : {mode_t(022), mode_t(0277)})
    {
        SCOPED_TRACE("umask " + std::to_string(umaskInChild));
        // Otherwise the second pass would find the folders of the first and show only that they
        // are kept.
        std::filesystem::remove_all(temp.path() + "/home");
        const Decision decision = Decide(umaskInChild);
        EXPECT_EQ(decision.outcome, "folders") << decision.first;
        EXPECT_EQ(decision.first, configHome + "/tarnwick/");
        EXPECT_EQ(decision.second, dataHome + "/tarnwick/");
        for (const std::string& folder :
             {temp.path() + "/home", configHome, configHome + "/tarnwick", dataHome, dataHome + "/tarnwick"})
            EXPECT_EQ(FileMode(folder), 0700u) << folder;
    }
    EXPECT_FALSE(PathExists(exeDir + "nastr.tkv"));
}

TEST_F(ProgramFoldersTest, AnExistingPerUserFolderKeepsItsModeAndFiles)
{
    MakeExeDirReadOnly();
    // Only this base gets a slash; dataHome stays without one, so a single decision covers both
    // spellings.
    configHome += "/";
    MakeOwnFolder(temp.path() + "/home", 0755);
    MakeOwnFolder(configHome, 0750);
    MakeOwnFolder(configHome + "tarnwick", 0750);
    WriteFile(configHome + "tarnwick/nastr.tkv", "kept");

    const Decision decision = Decide();
    EXPECT_EQ(decision.first, configHome + "tarnwick/") << "a trailing separator of the base must not double";
    EXPECT_EQ(FileMode(configHome + "tarnwick"), 0750u);
    EXPECT_EQ(ReadFile(configHome + "tarnwick/nastr.tkv"), "kept");
    EXPECT_EQ(FileMode(dataHome + "/tarnwick"), 0700u);
}

TEST_F(ProgramFoldersTest, AFileInThePlaceOfTheFolderIsReportedWithItsPath)
{
    MakeExeDirReadOnly();
    MakeOwnFolder(temp.path() + "/home", 0755);
    // The data base is the one obstacle here, so the error must speak of the database folder and
    // not of the settings.
    WriteFile(dataHome, "not a folder");
    const Decision decision = Decide();
    EXPECT_EQ(decision.outcome, "system_error");
    EXPECT_EQ(decision.errorCode, ENOTDIR);
    EXPECT_NE(decision.first.find("database folder " + dataHome), std::string::npos) << decision.first;
}

TEST_F(ProgramFoldersTest, AnUnknownHomeIsRefusedBeforeAnythingIsMade)
{
    MakeExeDirReadOnly();
    // One base is empty, the other would depend on the current directory. dataHome stays valid, so
    // its absence afterwards shows that the refusal came before the first folder was made.
    for (const std::string& base : {std::string(), std::string("relative/config")})
    {
        configHome = base;
        const Decision decision = Decide();
        EXPECT_EQ(decision.outcome, "invalid_argument");
        EXPECT_NE(decision.first.find("configuration folder"), std::string::npos) << decision.first;
        EXPECT_FALSE(PathExists(dataHome)) << "the data folder was made although the settings folder is unknown";
    }
}
} // namespace
