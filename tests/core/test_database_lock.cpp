/*
 * Tests the lock that keeps two programs from working on one database at once. DatabaseLock takes
 * it through TryAcquire on a lock file beside the database and gives it up in its destructor, so
 * the tests use scopes to set how long a lock lasts. The outcomes told apart are true, false while
 * another holder is alive, and a thrown error when the lock file cannot be opened or is a link.
 * Tests that need an ordinary user, or a holder that dies, run that part in a child process.
 */
#include "core/database_lock.h"

#include "core/file_names.h"
#include "core/files.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct LockFixture : ::testing::Test
{
    TempDir dir;
    // Built from dir, so it has to be declared after it: members are initialised in order of
    // declaration.
    DatabasePath db = SplitDatabasePath(dir.file("my.twk"));
};

TEST_F(LockFixture, SecondHolderIsRefusedUntilTheFirstReleases)
{
    {
        DatabaseLock first;
        ASSERT_TRUE(first.TryAcquire(db));
        // Both holders are in one process, so a lock that belongs to the process, as fcntl record
        // locks do, would let the second one in.
        DatabaseLock second;
        EXPECT_FALSE(second.TryAcquire(db));
        EXPECT_EQ(FileMode(LockFilePath(db)), 0600u);
    }
    DatabaseLock later;
    EXPECT_TRUE(later.TryAcquire(db));
}

TEST_F(LockFixture, ReleaseRemovesTheLockFile)
{
    {
        DatabaseLock lock;
        ASSERT_TRUE(lock.TryAcquire(db));
        EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{".my.twk.lock"});
    }
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST_F(LockFixture, LocksOfOtherDatabasesInTheSameFolderAreIndependent)
{
    DatabaseLock mine;
    ASSERT_TRUE(mine.TryAcquire(db));
    DatabaseLock other;
    EXPECT_TRUE(other.TryAcquire(SplitDatabasePath(dir.file("other.twk"))));
}

TEST_F(LockFixture, HolderKilledWithoutCleanUpLeavesNoStaleLock)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        DatabaseLock lock;
        const char acquired = lock.TryAcquire(db) ? '1' : '0';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &acquired, 1);
        ::pause();
        ::_exit(0);
    }
    char acquired = 0;
    // Blocks until the child has tried the lock; without this the parent could get there first.
    ASSERT_EQ(::read(ready[0], &acquired, 1), 1);
    EXPECT_EQ(acquired, '1');
    DatabaseLock whileAlive;
    EXPECT_FALSE(whileAlive.TryAcquire(db));

    ::kill(child, SIGKILL);
    // SIGKILL leaves no chance to run the destructor, so the lock file stays. Waiting for the
    // child matters: its descriptors, and the lock with them, may still be open just after kill
    // returns.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The lock file is still there, but nobody holds it.
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{".my.twk.lock"});
    DatabaseLock afterCrash;
    EXPECT_TRUE(afterCrash.TryAcquire(db));
}

constexpr uid_t kNobody = 65534;

// Whoever runs the tests, the lock is taken as an ordinary user: root would open any lock file.
void BecomeOrdinaryUser()
{
    // The user changes last, since after setuid the process may no longer change its groups.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        throw std::runtime_error("cannot become the user nobody");
}

struct UnopenableLockCase
{
    const char* name;
    mode_t mode;
    bool ownedByAnotherUser; // needs root to set up
};

class UnopenableLocks : public LockFixture, public ::testing::WithParamInterface<UnopenableLockCase>
{
};

// A lock file the user cannot open, in a folder the user can write, must not turn the lock off: another
// copy could then save at the same time. It is an error naming the lock file, and nothing is written.
TEST_P(UnopenableLocks, AreAnErrorNamingTheLockFile)
{
    const UnopenableLockCase& unopenable = GetParam();
    if (unopenable.ownedByAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give the lock file to another user";
    const std::string lockPath = LockFilePath(db);
    WriteFile(lockPath, "");
    ASSERT_EQ(::chmod(lockPath.c_str(), unopenable.mode), 0);
    if (unopenable.ownedByAnotherUser)
    {
        // This is 65533, neither root nor the user the child turns into, so mode 0600 shuts the
        // child out.
        ASSERT_EQ(::chown(lockPath.c_str(), kNobody - 1, kNobody - 1), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0); // writable for the ordinary user too

    // Dropping root cannot be undone, so it happens in a child, and the outcome brings back what
    // was thrown there.
    const ChildOutcome outcome = RunInChild([&] {
        BecomeOrdinaryUser();
        DatabaseLock lock;
        lock.TryAcquire(db);
    });

    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, EACCES);
    EXPECT_NE(outcome.message.find("Cannot open lock file " + lockPath), std::string::npos) << outcome.message;
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{".my.twk.lock"});
    EXPECT_EQ(FileMode(lockPath), unopenable.mode);
    EXPECT_EQ(ReadFile(lockPath), "");
}

INSTANTIATE_TEST_SUITE_P(Lock, UnopenableLocks,
                         ::testing::Values(UnopenableLockCase{"Mode000", 0, false},
                                           UnopenableLockCase{"AnotherUsers", 0600, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the folder itself cannot be written, no copy can save the database: it opens without a lock.
TEST_F(LockFixture, FolderNobodyCanWriteNeedsNoLock)
{
    // Mode 0555 takes write permission from the owner as well. Root is not bound by it, hence the
    // change of user in the child.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const ChildOutcome outcome = RunInChild([&] {
        BecomeOrdinaryUser();
        DatabaseLock lock;
        if (!lock.TryAcquire(db))
            throw std::runtime_error("the lock was refused");
    });
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    EXPECT_FALSE(outcome.threw) << outcome.message;
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST_F(LockFixture, LinkAtTheLockFileIsRefusedAndNotFollowed)
{
    const TempDir elsewhere;
    const std::string own = elsewhere.file("own.txt");
    WriteFile(own, "the user's own file");
    // An existing target would show by changed content, an absent one by being created, as opening
    // with O_CREAT through a dangling link does.
    for (const std::string& target : {own, elsewhere.file("not-yet.txt")})
    {
        // Takes away the link of the previous round, not its target; in the first round there is
        // nothing to remove.
        std::filesystem::remove(LockFilePath(db));
        std::filesystem::create_symlink(target, LockFilePath(db));
        DatabaseLock lock;
        try
        {
            lock.TryAcquire(db);
            ADD_FAILURE() << "the lock followed a link to " << target;
        }
        catch (const FileError& error)
        {
            EXPECT_TRUE(error.parts().symbolicLink);
            EXPECT_EQ(error.parts().path, LockFilePath(db));
        }
        EXPECT_TRUE(std::filesystem::is_symlink(LockFilePath(db)));
    }
    EXPECT_EQ(ReadFile(own), "the user's own file");
    EXPECT_EQ(DirectoryEntries(elsewhere.path()), std::vector<std::string>{"own.txt"});
}
} // namespace
