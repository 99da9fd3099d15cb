/*
 * Runs whole sessions, from opening a database to closing it, with scripted answers in place of a
 * user. An open for writing takes the lock, asks for the password, may offer recovered changes or
 * ask about the file's form, and then fills `karts`; a close writes settings, saves if something
 * changed, stops the recovery writes and removes the recovery file. The scripts log the questions,
 * so the tests can check their order as well as the effect of the answers. A second session or a
 * direct write to the same path plays another program.
 */
#include "core/session.h"

#include "core/file_names.h"
#include "core/files.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/protected_form.h"
#include "core/protected_paths.h"
#include "core/recovery.h"
#include "core/single_entry_zip.h"
#include "core/store_with_password.h"
#include "session_fixture.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST_F(SessionTest, OpensInTheOrderThatKeepsDataSafe)
{
    WriteDatabase(OneSection("saved"));
    LeaveRecoveryFile(OneSection("unsaved"));
    Session session;
    session.SetDatabase(db);
    ScriptedQuestions script;
    ASSERT_EQ(session.Open(Access::ReadWrite, script.For(session)), OpenOutcome::Opened);
    // An existing file is not confirmed; the lock is taken before the password, silently.
    EXPECT_EQ(script.asked, (std::vector<std::string>{"password", "restore 1 sections"}));
    EXPECT_EQ(session.karts, OneSection("unsaved"));
    // Restored changes are not in the database yet, so the session must count as modified, or
    // closing it would not save them.
    EXPECT_TRUE(session.modified());
    EXPECT_TRUE(session.opened());
    // The lock is held: a second session is refused before its password is asked.
    Session second;
    second.SetDatabase(db);
    ScriptedQuestions secondScript;
    EXPECT_EQ(second.Open(Access::ReadWrite, secondScript.For(second)), OpenOutcome::Cancelled);
    EXPECT_EQ(secondScript.asked, (std::vector<std::string>{"lock refused"}));
}

TEST_F(SessionTest, EachRefusalEndsTheOpenWithNothingReadOrWritten)
{
    struct Case
    {
        const char* name;
        bool fileExists;
        bool createMissing;
        const char* password;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"missing file not created", false, false, kPassword, {"create missing"}},
        {"wrong password", true, true, "другой", {"password"}},
        {"empty password", true, true, "", {"password"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(db.dbPath);
        if (c.fileExists)
            WriteDatabase(OneSection("saved"));
        const std::vector<std::string> before = DirectoryEntries(dir.dir());
        {
            Session session;
            session.SetDatabase(db);
            ScriptedQuestions script;
            script.createMissing = c.createMissing;
            script.password = c.password;
            EXPECT_EQ(session.Open(Access::ReadWrite, script.For(session)), OpenOutcome::Cancelled);
            EXPECT_EQ(script.asked, c.asked);
            EXPECT_TRUE(session.karts.empty());
            EXPECT_FALSE(session.opened());
            EXPECT_EQ(session.Close({}).saveFailure, nullptr);
        }
        // The lock file goes with the session that held it.
        EXPECT_EQ(DirectoryEntries(dir.dir()), before);
    }
}

TEST_F(SessionTest, DecliningRecoveredChangesRemovesThem)
{
    WriteDatabase(OneSection("saved"));
    LeaveRecoveryFile(OneSection("unsaved"));
    Session session;
    session.SetDatabase(db);
    ScriptedQuestions script;
    script.restore = false;
    ASSERT_EQ(session.Open(Access::ReadWrite, script.For(session)), OpenOutcome::Opened);
    EXPECT_EQ(session.karts, OneSection("saved"));
    EXPECT_FALSE(session.modified());
    // Declining is final: the file is removed, so the next open does not offer the same changes
    // again.
    EXPECT_FALSE(PathExists(RecoveryFilePath(db)));
}

TEST_F(SessionTest, AnUnreadableBodyThrowsAndTheSessionNeverSaves)
{
    tlines lines = {"1"}; // a count with no section behind it
    AddHeaderLines(lines);
    // Sealed with the right password, so decryption succeeds and it is the layout of the body that
    // stops the open.
    WriteDatabaseText(db.dbPath, lines, DeriveCipherKey(kPassword));
    const std::string file = ReadFile(db.dbPath);
    Session session;
    session.SetDatabase(db);
    ScriptedQuestions script;
    EXPECT_THROW(session.Open(Access::ReadWrite, script.For(session)), FormatError);
    EXPECT_FALSE(session.opened());
    // Even a session marked as modified must not save here: its store was never properly filled,
    // and writing it would replace the user's data.
    session.MarkModified();
    bool settingsWritten = false;
    CloseSteps close;
    close.writeSettings = [&] { settingsWritten = true; };
    const CloseReport report = session.Close(close);
    EXPECT_TRUE(settingsWritten);
    EXPECT_EQ(ReadFile(db.dbPath), file);
}

TEST_F(SessionTest, ClosesWithSettingsThenSaveThenRecoveryFileGone)
{
    WriteDatabase(OneSection("saved"));
    Session session;
    // An ASSERT in a helper leaves only the helper, so this macro is needed to end the test when
    // the open fails.
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
    // Reading alone prepares no backup archive; the first change does.
    EXPECT_FALSE(PathExists(PreparedArchivePath(db)));
    RenameSection(session.karts, 1, "changed");
    session.MarkModified();
    WriteRecoveryFile(session.karts, db, session.key());

    std::vector<std::string> steps;
    CloseSteps close;
    // A save archives the old file first, so an empty slot 1 shows that settings come before it.
    close.writeSettings = [&] {
        steps.push_back("settings");
        EXPECT_FALSE(PathExists(BackupSlotPath(db.dbDir, 1)));
    };
    // Logged so that an unwanted question would appear in `steps`; nobody else wrote the file, so
    // it must not be asked.
    close.changedFile = [&] {
        steps.push_back("changed file?");
        return ChangedFileAnswer::Overwrite;
    };
    // The recovery file must still be there at this point. Stopping the writes after its removal
    // would let a late write bring it back.
    close.stopRecoveryWrites = [&] {
        steps.push_back("stop recovery writes");
        EXPECT_TRUE(PathExists(BackupSlotPath(db.dbDir, 1))); // saved by now
        EXPECT_TRUE(PathExists(RecoveryFilePath(db)));
    };
    const CloseReport report = session.Close(close);
    EXPECT_FALSE(report.declined);
    EXPECT_EQ(report.saveFailure, nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"settings", "stop recovery writes"}));
    EXPECT_FALSE(PathExists(RecoveryFilePath(db)));
    EXPECT_FALSE(PathExists(PreparedArchivePath(db)));

    Session reopened;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(reopened, Access::ReadOnly));
    EXPECT_EQ(reopened.karts, OneSection("changed"));
}

TEST_F(SessionTest, AFileReplacedMeanwhileIsKeptWhenTheUserSaysSo)
{
    WriteDatabase(OneSection("saved"));
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
    session.MarkModified();
    WriteDatabase(OneSection("theirs"));
    const std::string theirs = ReadFile(db.dbPath);
    int asked = 0;
    CloseSteps close;
    close.changedFile = [&] {
        ++asked;
        return ChangedFileAnswer::Keep;
    };
    const CloseReport report = session.Close(close);
    EXPECT_TRUE(report.declined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadFile(db.dbPath), theirs);
}

TEST_F(SessionTest, AReadOnlySessionTakesNoLockAndNeverSaves)
{
    WriteDatabase(OneSection("saved"));
    const std::string file = ReadFile(db.dbPath);
    Session writer;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(writer));

    Session reader;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(reader, Access::ReadOnly));
    reader.MarkModified();
    EXPECT_EQ(reader.Close({}).saveFailure, nullptr);
    EXPECT_EQ(ReadFile(db.dbPath), file);
}

TEST_F(SessionTest, ANewKeyIsWrittenEvenWithAnUnchangedStore)
{
    WriteDatabase(OneSection("saved"));
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
    // This first save shows that the store alone gives no reason to write, so the write below
    // comes from the key.
    EXPECT_EQ(session.Save(nullptr), SaveOutcome::Unchanged);
    session.ChangeKey(DeriveCipherKey("новый"));
    EXPECT_EQ(session.Save(nullptr), SaveOutcome::Written);
    PlainBody body;
    EXPECT_TRUE(ReadDatabaseWithKey(db.dbPath, DeriveCipherKey("новый"), body));
}

// The header of the database file as it is on disk now.
ProtectedHeader HeaderOnDisk(const DatabasePath& db)
{
    const std::optional<ProtectedHeader> header = ReadProtectedHeader(ReadFile(db.dbPath));
    EXPECT_TRUE(header.has_value());
    // A blank header lets the caller go on to its own checks after the failure is recorded, where
    // reading the empty optional would not be allowed.
    return header.value_or(ProtectedHeader{});
}

TEST_F(SessionTest, AProtectedFileWithWeakLimitsIsSealedWithTheDefaultsAtTheNextSave)
{
    const tkarts saved = OneSection("weak");
    SaveDatabase(saved, db, DatabaseKey(NewProtectedKey(kPassword, kMinOpsLimit, kMinMemLimitKiB)));
    const ProtectedHeader before = HeaderOnDisk(db);
    const TempDir state;
    Session session;
    session.SetDatabase(db);
    session.SetStateFolder(state.dir());
    ScriptedQuestions script;
    ASSERT_EQ(session.Open(Access::ReadWrite, script.For(session)), OpenOutcome::Opened);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"password"}));
    // Opening alone sets this, since the user changed nothing; without it the save below would
    // find the body unchanged and write nothing.
    EXPECT_TRUE(session.modified());
    EXPECT_TRUE(WasSeenProtected(state.dir(), db.dbPath));

    ASSERT_EQ(session.Save(nullptr), SaveOutcome::Written);
    const ProtectedHeader after = HeaderOnDisk(db);
    EXPECT_EQ(after.opsLimit, kDefaultOpsLimit);
    EXPECT_EQ(after.memLimitKiB, kDefaultMemLimitKiB);
    // A new salt shows that the key was derived anew and not that the limits in the header alone
    // were edited.
    EXPECT_NE(after.salt, before.salt);
    tkarts reopened;
    ASSERT_EQ(ReadStoreWithPassword(kPassword, db.dbPath, reopened), OpenResult::Accepted);
    EXPECT_EQ(reopened, saved);
}

struct LegacyWhereProtectedCase
{
    const char* name;
    bool remembered;
    // Has an effect only when `remembered` is set, as the question is not asked otherwise; the
    // NeverProtected row gives Stop and still opens.
    LegacyFileChoice choice;
    OpenOutcome outcome;
    DatabaseForm formAfterSave; // of the file once the session saved (a stopped open saves nothing)
};

// The interface is mixed in because SessionTest is already a gtest fixture; TestWithParam would
// bring in a second ::testing::Test base.
class LegacyWhereProtectedTest : public SessionTest, public ::testing::WithParamInterface<LegacyWhereProtectedCase>
{
};

TEST_P(LegacyWhereProtectedTest, TheQuestionIsAskedAfterThePasswordAndItsAnswerIsKept)
{
    const LegacyWhereProtectedCase& c = GetParam();
    WriteDatabase(OneSection("legacy"));
    const std::string legacyFile = ReadFile(db.dbPath);
    const TempDir state;
    if (c.remembered)
        RememberProtected(state.dir(), db.dbPath);
    Session session;
    session.SetDatabase(db);
    session.SetStateFolder(state.dir());
    ScriptedQuestions script;
    script.legacyChoice = c.choice;

    ASSERT_EQ(session.Open(Access::ReadWrite, script.For(session)), c.outcome);
    std::vector<std::string> expected{"password"};
    if (c.remembered)
        expected.push_back("legacy where protected");
    EXPECT_EQ(script.asked, expected);
    if (c.outcome == OpenOutcome::Cancelled)
    {
        // A stopped open must leave the store empty and the file byte for byte as it was, even
        // after Close.
        EXPECT_FALSE(session.opened());
        EXPECT_TRUE(session.karts.empty());
        EXPECT_EQ(session.Close({}).saveFailure, nullptr);
        EXPECT_EQ(ReadFile(db.dbPath), legacyFile);
        return;
    }
    // One flag drives the checks below. With KeepProtected it is true: the open marks the session
    // modified, the save writes, and the file carries the protected magic. With KeepLegacy or a
    // path not remembered it is false: unmodified, Unchanged, and the old form stays.
    const bool resealed = c.formAfterSave == DatabaseForm::Protected;
    EXPECT_EQ(session.modified(), resealed);
    EXPECT_EQ(session.Save(nullptr), resealed ? SaveOutcome::Written : SaveOutcome::Unchanged);
    EXPECT_EQ(HasProtectedMagic(ReadFile(db.dbPath)), resealed);
    if (resealed)
    {
        EXPECT_EQ(HeaderOnDisk(db).memLimitKiB, kDefaultMemLimitKiB);
    }
    tkarts reopened;
    ASSERT_EQ(ReadStoreWithPassword(kPassword, db.dbPath, reopened), OpenResult::Accepted);
    EXPECT_EQ(reopened, OneSection("legacy"));
}

// The lambda names each instance after its row, so the names must be unique and made of letters,
// digits or underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(
    Answers, LegacyWhereProtectedTest,
    ::testing::Values(LegacyWhereProtectedCase{"NeverProtected", false, LegacyFileChoice::Stop, OpenOutcome::Opened,
                                               DatabaseForm::Legacy},
                      LegacyWhereProtectedCase{"KeepProtected", true, LegacyFileChoice::KeepProtected,
                                               OpenOutcome::Opened, DatabaseForm::Protected},
                      LegacyWhereProtectedCase{"KeepLegacy", true, LegacyFileChoice::KeepLegacy, OpenOutcome::Opened,
                                               DatabaseForm::Legacy},
                      LegacyWhereProtectedCase{"Stop", true, LegacyFileChoice::Stop, OpenOutcome::Cancelled,
                                               DatabaseForm::Legacy}),
    [](const ::testing::TestParamInfo<LegacyWhereProtectedCase>& info) { return std::string(info.param.name); });
} // namespace

namespace {
// Builds a store with one section per name. AddSection returns a number counted from 1, so the new
// section stands at that number less one: the first call gives 1 and place 0.
tkarts Sections(std::initializer_list<const char*> names)
{
    tkarts karts;
    for (const char* name : names)
        karts[AddSection(karts, 0) - 1].name = name;
    return karts;
}

// Sorted, because a merge may place sections in another order and the tests care only about which
// ones are there.
std::vector<std::string> Names(const tkarts& karts)
{
    std::vector<std::string> names;
    for (const tkart& kart : karts)
        names.push_back(kart.name);
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(SessionTest, AFileReplacedMeanwhileIsMergedIntoOursWhenTheUserSaysSo)
{
    WriteDatabase(Sections({"Mail", "Bank"}));
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
    session.karts[AddSection(session.karts, 0) - 1].name = "Shop";
    session.MarkModified();
    // Theirs dropped "Bank" and added "Club"; their save put the opened file into the ring, the merge's base.
    WriteDatabase(Sections({"Mail", "Club"}));
    const std::string theirs = ReadFile(db.dbPath);

    // The same session closes twice: Keep declines and leaves its changes in place for another
    // try, and Merge then settles it.
    std::vector<ChangedFileAnswer> answers{ChangedFileAnswer::Keep, ChangedFileAnswer::Merge};
    for (const ChangedFileAnswer answer : answers)
    {
        CloseSteps steps;
        int asked = 0;
        steps.changedFile = [&] {
            ++asked;
            return answer;
        };
        const CloseReport report = session.Close(steps);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(report.saveFailure, nullptr);
        EXPECT_EQ(report.declined, answer == ChangedFileAnswer::Keep);
    }
    Session reopened;
    reopened.SetDatabase(db);
    ScriptedQuestions again;
    ASSERT_EQ(reopened.Open(Access::ReadOnly, again.For(reopened)), OpenOutcome::Opened);
    // Merged from the base Mail, Bank: ours added Shop, theirs dropped Bank and added Club. Bank
    // was untouched on our side, so their removal holds, and both additions stay, giving Club,
    // Mail, Shop.
    EXPECT_EQ(Names(reopened.karts), (std::vector<std::string>{"Club", "Mail", "Shop"}));
    // Slot 1 went to the opened file; the merge's save archives theirs in slot 2, so their version
    // can still be had.
    EXPECT_EQ(ReadSingleEntryZip(BackupSlotPath(db.dbDir, 2)).data, theirs);
}

TEST_F(SessionTest, AReplacedFileTheKeyDoesNotOpenIsNeitherMergedNorOverwritten)
{
    WriteDatabase(Sections({"Mail"}));
    Session session;
    ASSERT_NO_FATAL_FAILURE(OpenWithPassword(session));
    session.karts[AddSection(session.karts, 0) - 1].name = "Shop";
    session.MarkModified();
    SaveDatabase(Sections({"Other"}), db, DeriveCipherKey("another password"));
    const std::string theirs = ReadFile(db.dbPath);
    CloseSteps steps;
    // Merge is answered, but reading their file needs the session's key, which does not open it.
    steps.changedFile = [] { return ChangedFileAnswer::Merge; };
    const CloseReport report = session.Close(steps);
    // The close must fail and not fall back to overwriting: neither side's sections may be lost,
    // so their file stays as it is and ours remain in `karts`.
    EXPECT_NE(report.saveFailure, nullptr);
    EXPECT_EQ(ReadFile(db.dbPath), theirs);
    EXPECT_EQ(Names(session.karts), (std::vector<std::string>{"Mail", "Shop"}));
}
