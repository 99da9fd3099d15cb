#include "core/session.h"

#include "core/change_password.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/protected_form.h"
#include "core/store_with_password.h"
#include "session_fixture.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

class SessionLockTest : public SessionTest
{
protected:
    // An opened session whose store gained a section since the file was written.
    void OpenAndChange(Session& session)
    {
        WriteDatabase(OneSection("saved"));
        ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
        session.karts[0].fields.push_back({"пароль", "s3cret", kAttrHidden});
        session.MarkModified();
    }

    // The next start, with the database file dated before the recovery file, offers `changes` and takes them.
    void ExpectTheNextOpenToOffer(const tkarts& changes)
    {
        SetFileMtime(db.dbPath, FileMtime(RecoveryFilePath(db)) - 10);
        Session next;
        next.SetDatabase(db);
        ScriptedQuestions script;
        ASSERT_EQ(next.Open(Access::ReadWrite, script.For(next)), OpenOutcome::Opened);
        EXPECT_EQ(script.asked, (std::vector<std::string>{"password", "restore 1 sections"}));
        EXPECT_EQ(next.karts, changes);
    }
};

TEST_F(SessionLockTest, LockingDropsStoreAndKeyAndTheRightPasswordBringsThemBack)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenAndChange(session));
    SetSectionExpanded(session.karts, 1, true);
    const tkarts before = session.karts;
    const DatabaseKey key = session.key();
    const std::string file = ReadFile(db.dbPath);

    session.Lock();
    EXPECT_TRUE(session.locked());
    EXPECT_TRUE(session.karts.empty());
    EXPECT_FALSE(session.key() == key);
    EXPECT_TRUE(PathExists(RecoveryFilePath(db)));
    // The lock on the database stays held meanwhile.
    Session other;
    other.SetDatabase(db);
    ScriptedQuestions script;
    EXPECT_EQ(other.Open(Access::ReadWrite, script.For(other)), OpenOutcome::Cancelled);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"lock refused"}));

    EXPECT_EQ(session.Unlock("не тот"), UnlockOutcome::Rejected);
    EXPECT_TRUE(session.locked());
    EXPECT_TRUE(session.karts.empty());

    EXPECT_EQ(session.Unlock(kPassword), UnlockOutcome::Restored);
    EXPECT_FALSE(session.locked());
    EXPECT_EQ(session.karts, before);
    EXPECT_TRUE(session.key() == key);
    EXPECT_TRUE(session.modified());
    EXPECT_EQ(ReadFile(db.dbPath), file); // nothing saved on the way

    EXPECT_EQ(session.Close({}).saveFailure, nullptr);
    Session reopened;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(reopened, Access::ReadOnly));
    EXPECT_EQ(reopened.karts, before);
}

TEST_F(SessionLockTest, AnUnchangedSessionLeavesNoRecoveryFileOnceUnlocked)
{
    WriteDatabase(OneSection("saved"));
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
    SetSectionExpanded(session.karts, 1, true); // opening a section is not a change to save
    session.Lock();
    ASSERT_EQ(session.Unlock(kPassword), UnlockOutcome::Restored);
    EXPECT_EQ(session.karts[0].expanded, 1);
    EXPECT_FALSE(session.modified());
    EXPECT_FALSE(PathExists(RecoveryFilePath(db)));
}

TEST_F(SessionLockTest, ARecoveryFileThatCannotBeWrittenKeepsTheSessionOpen)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenAndChange(session));
    const tkarts before = session.karts;
    const DatabaseKey key = session.key();
    std::filesystem::create_symlink(dir.path() + "/elsewhere", RecoveryFilePath(db));

    EXPECT_THROW(session.Lock(), std::system_error);
    EXPECT_FALSE(session.locked());
    EXPECT_EQ(session.karts, before);
    EXPECT_TRUE(session.key() == key);
}

TEST_F(SessionLockTest, ClosingWhileLockedSavesNothingAndTheNextOpenOffersTheChanges)
{
    tkarts changed;
    std::string file;
    {
        Session session;
        ASSERT_NO_FATAL_FAILURE(OpenAndChange(session));
        changed = session.karts;
        file = ReadFile(db.dbPath);
        session.Lock();
        bool settingsWritten = false;
        CloseSteps steps;
        steps.writeSettings = [&] { settingsWritten = true; };
        EXPECT_THROW(session.Save(nullptr), std::logic_error);
        const CloseReport report = session.Close(steps);
        EXPECT_TRUE(settingsWritten);
        EXPECT_EQ(report.saveFailure, nullptr);
        EXPECT_EQ(ReadFile(db.dbPath), file);
    }

    ExpectTheNextOpenToOffer(changed);
}

TEST_F(SessionLockTest, AnUnchangedSessionClosedWhileLockedRemovesItsRecoveryFile)
{
    WriteDatabase(OneSection("saved"));
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
    session.Lock();
    session.Close({});
    EXPECT_FALSE(PathExists(RecoveryFilePath(db)));
}

// Someone removed or replaced the recovery file while the window was locked: the database file is what
// is left, and the user hears that the changes are gone when there were any.
TEST_F(SessionLockTest, ARecoveryFileGoneWhileLockedFallsBackToTheDatabaseFile)
{
    for (const bool changed : {true, false})
    {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        WriteDatabase(OneSection("saved"));
        Session session;
        ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
        if (changed)
        {
            RenameSection(session.karts, 1, "unsaved");
            session.MarkModified();
        }
        session.Lock();
        WriteRecoveryFile(OneSection("planted"), db, DeriveCipherKey(kPassword));

        EXPECT_EQ(session.Unlock("не тот"), UnlockOutcome::Rejected);
        EXPECT_EQ(session.Unlock(kPassword), changed ? UnlockOutcome::ChangesLost : UnlockOutcome::Restored);
        EXPECT_EQ(session.karts, OneSection("saved"));
        EXPECT_FALSE(session.modified());
        session.Close({});
    }
}

// The password change seals the ring again, so no file is left under the old key: the new password
// brings back every key.
TEST_F(SessionLockTest, AfterAPasswordChangeTheNewPasswordUnlocks)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenAndChange(session));
    ChangePassword(session, "новый", nullptr);
    const DatabaseKey key = session.key();
    session.Lock();
    EXPECT_EQ(session.Unlock(kPassword), UnlockOutcome::Rejected);
    ASSERT_EQ(session.Unlock("новый"), UnlockOutcome::Restored);
    EXPECT_TRUE(session.key() == key);
    EXPECT_TRUE(session.openedKey() == key);
    EXPECT_TRUE(session.fileKey() == key);
}

// A protected key is derived again from its own salt and limits. A key made stronger at the open is not
// written before the save, so the file on disk, and the recovery file with it, stay under the opened key.
class StrongerKeyLockTest : public SessionLockTest
{
protected:
    void SetUp() override
    {
        SaveDatabase(OneSection("saved"), db, DatabaseKey(NewProtectedKey(kPassword, kMinOpsLimit, kMinMemLimitKiB)));
    }

    void OpenWithStrongerKey(Session& session)
    {
        ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
        ASSERT_FALSE(session.key() == session.openedKey()); // the weak limits are raised at the next save
        ASSERT_TRUE(session.fileKey() == session.openedKey());
    }
};

TEST_F(StrongerKeyLockTest, EveryKeyComesBack)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithStrongerKey(session));
    const DatabaseKey key = session.key();
    const DatabaseKey openedKey = session.openedKey();

    session.Lock();
    EXPECT_EQ(session.Unlock("не тот"), UnlockOutcome::Rejected);
    ASSERT_EQ(session.Unlock(kPassword), UnlockOutcome::Restored);
    EXPECT_TRUE(session.key() == key);
    EXPECT_TRUE(session.openedKey() == openedKey);
    EXPECT_TRUE(session.fileKey() == openedKey);
    EXPECT_EQ(session.karts, OneSection("saved"));
}

TEST_F(StrongerKeyLockTest, ChangesLeftWhileLockedAreOfferedByTheNextOpen)
{
    {
        Session session;
        ASSERT_NO_FATAL_FAILURE(OpenWithStrongerKey(session));
        RenameSection(session.karts, 1, "unsaved");
        session.MarkModified();
        session.Lock();
        session.Close({});
    }
    ExpectTheNextOpenToOffer(OneSection("unsaved"));
}

TEST_F(StrongerKeyLockTest, WithoutTheRecoveryFileTheDatabaseFileOpensWithTheOpenedKey)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithStrongerKey(session));
    session.Lock();
    std::filesystem::remove(RecoveryFilePath(db));
    // The stronger key was a change not yet saved.
    EXPECT_EQ(session.Unlock(kPassword), UnlockOutcome::ChangesLost);
    EXPECT_EQ(session.karts, OneSection("saved"));
}

} // namespace
