/*
 * Checks the list of databases once seen in protected form, which lives in a state folder, and how
 * that folder is picked from the environment. The calls that remember, query and forget share
 * nothing but the list on disk, so each test passes its own state folder and reads the result back
 * from there. The last suite alone changes environment variables, through a guard that puts them
 * back.
 */
#include "core/protected_paths.h"

#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct ProtectedPathsTest : ::testing::Test
{
    TempDir dir;
    // A folder two levels below one that exists, so that the missing parents are made too.
    std::string stateDir = dir.file("state/tarnwick/");
    std::string db = dir.file("base.twk");

    // The content is no database, so the calls under test must go by the path and not open the
    // file as one.
    void SetUp() override { WriteFile(db, "any bytes"); }
};

TEST_F(ProtectedPathsTest, ARememberedDatabaseIsKnownByItsRealPathOnly)
{
    const std::string other = dir.file("other.twk");
    WriteFile(other, "any bytes");
    ASSERT_EQ(::symlink(db.c_str(), dir.file("link.twk").c_str()), 0);
    EXPECT_FALSE(WasSeenProtected(stateDir, db)); // no list yet

    RememberProtected(stateDir, db);
    RememberProtected(stateDir, dir.path() + "/./base.twk"); // the same file again: no second line

    EXPECT_TRUE(WasSeenProtected(stateDir, db));
    EXPECT_TRUE(WasSeenProtected(stateDir, dir.file("link.twk")));
    EXPECT_FALSE(WasSeenProtected(stateDir, other));
    EXPECT_FALSE(WasSeenProtected(stateDir, dir.file("missing.twk")));
    char real[PATH_MAX];
    ASSERT_NE(::realpath(db.c_str(), real), nullptr);
    // The whole list is one real path and its line break: "/./base.twk" resolved to the entry
    // already there and added nothing.
    EXPECT_EQ(ReadFile(ProtectedPathsFile(stateDir)), std::string(real) + "\n");

    RememberProtected(stateDir, other);
    EXPECT_TRUE(WasSeenProtected(stateDir, db));
    EXPECT_TRUE(WasSeenProtected(stateDir, other));

    ForgetProtected(stateDir, dir.file("link.twk"));
    EXPECT_FALSE(WasSeenProtected(stateDir, db));
    EXPECT_TRUE(WasSeenProtected(stateDir, other));
}

TEST_F(ProtectedPathsTest, TheStateFolderAndTheListAreTheUsersOnly)
{
    RememberProtected(stateDir, db);
    EXPECT_EQ(FileMode(dir.file("state")) & 0777, 0700u);
    EXPECT_EQ(FileMode(stateDir) & 0777, 0700u);
    EXPECT_EQ(FileMode(ProtectedPathsFile(stateDir)) & 0777, 0600u);
}

TEST_F(ProtectedPathsTest, WithoutAStateFolderNothingIsRemembered)
{
    RememberProtected("", db);
    EXPECT_FALSE(WasSeenProtected("", db));
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"base.twk"});
}

TEST_F(ProtectedPathsTest, AListThatCannotBeReadIsAnError)
{
    RememberProtected(stateDir, db);
    ASSERT_EQ(::unlink(ProtectedPathsFile(stateDir).c_str()), 0);
    // A folder in the list's place fails on reading whatever rights the user has. A missing list
    // merely means not seen, but an unreadable one must not pass for that.
    ASSERT_EQ(::mkdir(ProtectedPathsFile(stateDir).c_str(), 0700), 0);
    EXPECT_THROW(WasSeenProtected(stateDir, db), std::system_error);
}

// Restores an environment variable when the test ends.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        // Copied at once, since the setenv below may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct StateFolderCase
{
    const char* stateHome;
    const char* home;
    const char* expected;
};

class UserStateFolderTest : public ::testing::TestWithParam<StateFolderCase>
{
};

TEST_P(UserStateFolderTest, FollowsXdgStateHomeThenHome)
{
    const ScopedVariable stateHome("XDG_STATE_HOME", GetParam().stateHome);
    const ScopedVariable home("HOME", GetParam().home);
    EXPECT_EQ(UserStateFolder(), GetParam().expected);
}

// XDG_STATE_HOME counts only as an absolute path: "relative" and the empty value fall back to
// HOME, giving /h/.local/state/tarnwick/. With no absolute HOME either, the result is empty, the
// value for which nothing is remembered.
INSTANTIATE_TEST_SUITE_P(Variables, UserStateFolderTest,
                         ::testing::Values(StateFolderCase{"/s", "/h", "/s/tarnwick/"},
                                           StateFolderCase{"/s/", "/h", "/s/tarnwick/"},
                                           StateFolderCase{nullptr, "/h", "/h/.local/state/tarnwick/"},
                                           StateFolderCase{"relative", "/h", "/h/.local/state/tarnwick/"},
                                           StateFolderCase{"", "/h/", "/h/.local/state/tarnwick/"},
                                           StateFolderCase{nullptr, nullptr, ""},
                                           StateFolderCase{nullptr, "relative", ""}));
} // namespace
