#include "core/database_lock.h"

#include "core/file_names.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct LockFixture : ::testing::Test
{
    TempDir dir;
    DatabasePath db = SplitDatabasePath(dir.file("my.twk"));
};

TEST_F(LockFixture, SecondHolderIsRefusedUntilTheFirstReleases)
{
    {
        DatabaseLock first;
        ASSERT_TRUE(first.TryAcquire(db));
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
    ASSERT_EQ(::read(ready[0], &acquired, 1), 1);
    EXPECT_EQ(acquired, '1');
    DatabaseLock whileAlive;
    EXPECT_FALSE(whileAlive.TryAcquire(db));

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The lock file is still there, but nobody holds it.
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{".my.twk.lock"});
    DatabaseLock afterCrash;
    EXPECT_TRUE(afterCrash.TryAcquire(db));
}
} // namespace
