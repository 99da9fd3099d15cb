/*
 * Checks what changing a database's password does to the file, to the zip archives in its backup
 * ring and to the recovery file, in both file forms. The fixture saves three versions under the
 * old password and opens a session on the last one; each parameterised test then calls
 * ChangePassword and looks at what is left on disk. StoreOfBytes opens a copy of the bytes with a
 * given password, so those checks do not lean on what the session holds in memory. The order
 * counts: history first, then the session, then the change. Two plain tests at the end cover the
 * salt and the refusals.
 */
#include "core/change_password.h"

#include "core/backup.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/legacy_form.h"
#include "core/protected_form.h"
#include "core/recovery.h"
#include "core/single_entry_zip.h"
#include "support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
const std::string kOldPassword = "старый пароль";
const std::string kNewPassword = "новый-пароль-2";

// The store a database file's bytes hold under `password`, or nothing when the password does not open it.
std::optional<tkarts> StoreOfBytes(const TempDir& dir, const std::string& bytes, const std::string& password)
{
    // One fixed name is enough: each call writes the copy anew before opening it, and the database
    // under test stays as it was.
    const std::string copy = dir.file("copy.twk");
    WriteFile(copy, bytes);
    DatabaseKey key;
    PlainBody body;
    bool created = false;
    // Results other than Accepted count as not opened, so an empty password, which is ignored,
    // yields nothing too.
    if (OpenDatabaseFile(password, copy, key, body, created) != OpenResult::Accepted)
        return std::nullopt;
    tkarts karts;
    TextToStore(body.text(), karts);
    return karts;
}

// Both forms; the protected one with the smallest limits, so that deriving keys costs nothing here.
DatabaseKey KeyInForm(DatabaseForm form, const std::string& password)
{
    // Both branches are wrapped in DatabaseKey because the conditional needs one type and the two
    // forms have different keys.
    return form == DatabaseForm::Protected ? DatabaseKey(NewProtectedKey(password, kMinOpsLimit, kMinMemLimitKiB))
                                           : DatabaseKey(DeriveCipherKey(password));
}

struct ChangePasswordTest : ::testing::TestWithParam<DatabaseForm>
{
    // Must stay ahead of db, which is built from it. Members are destroyed in reverse order, so
    // the session goes before the directory does.
    TempDir dir;
    DatabasePath db = dir.Database("base.twk");
    // The versions differ, so comparing stores tells which save a copy came from. The second also
    // takes Cyrillic text and notes with CR LF breaks through sealing and back.
    tkarts first{{0, 1, "Почта", {{"login", "ivan", 0}}, "", 0}};
    tkarts second{{0, 1, "Почта", {{"login", "ivan", 0}, {"password", "ёжик", 1}}, "заметка\r\nвторая\r\n", 0}};
    tkarts third{{0, 1, "Почта", {{"login", "ivan", 0}}, "", 0}, {1, 2, "Work", {{"pin", "1234", 1}}, "", 1}};
    Session session;

    std::string Slot(int n) const { return BackupSlotPath(db.dbDir, n); }

    // Three saves under the old password leave the first two versions in slots 1 and 2 of the ring.
    void WriteHistory()
    {
        // Derived once and used for the three saves, so the file and both archives open with the
        // one old password.
        const DatabaseKey key = KeyInForm(GetParam(), kOldPassword);
        for (const tkarts* version : {&first, &second, &third})
            SaveDatabase(*version, db, key);
    }

    void OpenSession(const std::string& password)
    {
        // Comes before Open, whose password question calls TryPassword on this same session. The
        // lambda may hold references because Open asks it before this helper returns.
        session.SetDatabase(db);
        OpenQuestions questions;
        questions.password = [&] { return session.TryPassword(password) == OpenResult::Accepted; };
        ASSERT_EQ(session.Open(Access::ReadWrite, questions), OpenOutcome::Opened);
    }

    // Unpacks the slot's single entry, which is a whole enciphered database file, and opens that;
    // nothing comes back when the password does not fit.
    std::optional<tkarts> ArchiveStore(int slot, const std::string& password) const
    {
        return StoreOfBytes(dir, ReadSingleEntryZip(Slot(slot)).data, password);
    }
};

TEST_P(ChangePasswordTest, OnlyTheNewPasswordOpensTheDatabaseTheRingAndTheRecoveryFile)
{
    WriteHistory();
    OpenSession(kOldPassword);
    // Written under the old key before the change, so that there is a recovery file to seal again.
    WriteRecoveryFile(session.karts, db, session.key());
    // Kept from before the change, to compare the entry's name and time with those of the resealed
    // archive.
    const SingleZipEntry archivedBefore = ReadSingleEntryZip(Slot(2));

    const PasswordChange change = ChangePassword(session, kNewPassword, nullptr);

    // The save turned the ring: slot 3 took the file as it was opened, slot 1 was freed.
    EXPECT_FALSE(change.declined);
    // Slots 2 and 3. The archive that the change's own save puts into slot 3 is under the old
    // password at first, so it has to be resealed as well.
    EXPECT_EQ(change.resealedArchives, 2);
    EXPECT_TRUE(change.removedArchives.empty());
    EXPECT_FALSE(PathExists(Slot(1)));
    // The bytes of every copy beside the database, with the store each must hold.
    const std::vector<std::pair<std::string, tkarts>> copies = {
        {ReadFile(db.dbPath), third},
        {ReadSingleEntryZip(Slot(2)).data, second},
        {ReadSingleEntryZip(Slot(3)).data, third},
    };
    for (const auto& [bytes, store] : copies)
    {
        EXPECT_EQ(StoreOfBytes(dir, bytes, kOldPassword), std::nullopt);
        EXPECT_EQ(StoreOfBytes(dir, bytes, kNewPassword), store);
    }
    // The recovery file too, which only its own reader takes: it continues the file just saved.
    EXPECT_EQ(StoreOfBytes(dir, ReadFile(RecoveryFilePath(db)), kOldPassword), std::nullopt);
    const std::optional<RecoveredChanges> recovered = ReadRecoveryFile(db, session.key());
    ASSERT_TRUE(recovered);
    tkarts recoveredStore;
    TextToStore(recovered->body.text(), recoveredStore);
    EXPECT_EQ(recoveredStore, third);
    const SingleZipEntry archivedAfter = ReadSingleEntryZip(Slot(2));
    // Sealing again replaces the contents but keeps the entry's name and time, so an archive still
    // shows when its version was written.
    EXPECT_EQ(archivedAfter.name, archivedBefore.name);
    EXPECT_EQ(archivedAfter.modified, archivedBefore.modified);
    // A new password does not move the database from one form to the other.
    EXPECT_EQ(session.key().form(), GetParam());
    // The archive prepared on the way must not be left behind once the change is done.
    EXPECT_FALSE(PathExists(PreparedArchivePath(db)));
}

TEST_P(ChangePasswordTest, CurrentPasswordIsRecognisedWithoutChangingTheSession)
{
    WriteHistory();
    OpenSession(kOldPassword);
    // A copy, so that a check which stored the key it tried in the session would show up in the
    // comparison below.
    const DatabaseKey before = session.key();
    EXPECT_TRUE(IsCurrentPassword(session, kOldPassword));
    EXPECT_FALSE(IsCurrentPassword(session, kNewPassword));
    EXPECT_FALSE(IsCurrentPassword(session, ""));
    EXPECT_TRUE(session.key() == before);

    ChangePassword(session, kNewPassword, nullptr);
    EXPECT_TRUE(IsCurrentPassword(session, kNewPassword));
    EXPECT_FALSE(IsCurrentPassword(session, kOldPassword));
}

TEST_P(ChangePasswordTest, AnArchiveThatCannotBeResealedIsRemovedAndReported)
{
    WriteHistory();
    // Slot 2 cut short: no central directory, so its entry cannot be read to be sealed again.
    const std::string whole = ReadFile(Slot(2));
    WriteFile(Slot(2), whole.substr(0, whole.size() / 2));
    OpenSession(kOldPassword);

    const PasswordChange change = ChangePassword(session, kNewPassword, nullptr);

    // ASSERT rather than EXPECT, because the next lines index the first element.
    ASSERT_EQ(change.removedArchives.size(), 1u);
    EXPECT_EQ(change.removedArchives[0].path, Slot(2));
    EXPECT_TRUE(change.removedArchives[0].removed);
    EXPECT_NE(change.removedArchives[0].reason.find(Slot(2)), std::string::npos);
    EXPECT_FALSE(PathExists(Slot(2)));
    // Just slot 3: slot 2 was removed and slot 1 was freed by the save.
    EXPECT_EQ(change.resealedArchives, 1);
    EXPECT_EQ(ArchiveStore(3, kNewPassword), third);
}

TEST_P(ChangePasswordTest, AnArchiveUnderAnotherPasswordIsLeftAlone)
{
    WriteHistory();
    const std::string foreignDb = dir.file("other.twk");
    SaveDatabase(first, SplitDatabasePath(foreignDb), KeyInForm(GetParam(), "чужой"));
    // The entry is named like this database's own, so the name alone does not tell that the
    // archive belongs to another password.
    const std::string foreign = MakeSingleEntryZip("base.twk", ReadFile(foreignDb), 1700000000);
    WriteFile(Slot(2), foreign);
    OpenSession(kOldPassword);

    const PasswordChange change = ChangePassword(session, kNewPassword, nullptr);

    EXPECT_EQ(change.resealedArchives, 1);
    // Compared byte for byte: an archive that the old password does not open is neither rewritten
    // nor removed.
    EXPECT_EQ(ReadFile(Slot(2)), foreign);
}

TEST_P(ChangePasswordTest, ADeclinedSaveKeepsTheOldKeyAndTheFiles)
{
    WriteHistory();
    OpenSession(kOldPassword);
    // Another program replaces the file after it was opened.
    SaveDatabase(first, db, KeyInForm(GetParam(), kOldPassword));
    // Read after the replacement, since a declined change must leave the other program's file, not
    // the one the session opened.
    const std::string replaced = ReadFile(db.dbPath);

    // Answers the question whether to save over the replaced file; false declines it.
    const PasswordChange change = ChangePassword(session, kNewPassword, [] { return false; });

    EXPECT_TRUE(change.declined);
    EXPECT_TRUE(IsCurrentPassword(session, kOldPassword));
    EXPECT_EQ(ReadFile(db.dbPath), replaced);
    // Declining stops the change before any archive is resealed, so slot 2 still opens with the
    // old password.
    EXPECT_EQ(ArchiveStore(2, kOldPassword), second);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ChangePasswordTest,
                         ::testing::Values(DatabaseForm::Legacy, DatabaseForm::Protected), [](const auto& info) {
                             // Names the runs by form instead of by index.
                             return std::string(info.param == DatabaseForm::Legacy ? "Legacy" : "Protected");
                         });

TEST(ChangePasswordSalt, AProtectedDatabaseGetsAFreshSalt)
{
    TempDir dir;
    const DatabasePath db = dir.Database("base.twk");
    SaveDatabase({{0, 1, "A", {}, "", 0}}, db, KeyInForm(DatabaseForm::Protected, kOldPassword));
    // Taken from the file on disk before the session opens it.
    const std::array<unsigned char, 16> saltBefore = ReadProtectedHeader(ReadFile(db.dbPath))->salt;
    Session session;
    session.SetDatabase(db);
    OpenQuestions questions;
    questions.password = [&] { return session.TryPassword(kOldPassword) == OpenResult::Accepted; };
    ASSERT_EQ(session.Open(Access::ReadWrite, questions), OpenOutcome::Opened);

    ChangePassword(session, kOldPassword, nullptr); // even the same password gets a new salt

    const std::optional<ProtectedHeader> after = ReadProtectedHeader(ReadFile(db.dbPath));
    ASSERT_TRUE(after);
    EXPECT_NE(after->salt, saltBefore);
    EXPECT_EQ(after->opsLimit, kDefaultOpsLimit); // the weak limits were raised when the file was opened
}

TEST(ChangePasswordRefusal, AReadOnlySessionOrAnEmptyPasswordChangesNothing)
{
    TempDir dir;
    const DatabasePath db = dir.Database("base.twk");
    SaveDatabase({{0, 1, "A", {}, "", 0}}, db, DeriveCipherKey(kOldPassword));
    const std::string before = ReadFile(db.dbPath);
    Session session;
    session.SetDatabase(db);
    OpenQuestions questions;
    questions.password = [&] { return session.TryPassword(kOldPassword) == OpenResult::Accepted; };
    ASSERT_EQ(session.Open(Access::ReadOnly, questions), OpenOutcome::Opened);

    // The new password is a valid one here, so the refusal comes from the read-only access.
    EXPECT_THROW(ChangePassword(session, kNewPassword, nullptr), std::logic_error);
    // std::invalid_argument derives from std::logic_error, so the check above would take either;
    // this one takes just the narrower type, although the session is read-only here too.
    EXPECT_THROW(ChangePassword(session, "", nullptr), std::invalid_argument);
    EXPECT_EQ(ReadFile(db.dbPath), before);
    EXPECT_TRUE(IsCurrentPassword(session, kOldPassword));
}
} // namespace
