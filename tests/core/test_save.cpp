/*
 * Follows a save from the store to the disk: the previous file goes into a ring of backup archives
 * first, then the new one takes its place. Tests reopen the result with the password or compare
 * bytes, times, modes and the folder's listing, so a stray or lost file shows up. The longer form
 * of the save also takes a DiskState, which tells it whether the body is unchanged or the file was
 * replaced, and a question to ask in the second case. Failures are provoked by a file size limit.
 */
#include "core/save.h"

#include "core/backup.h"
#include "core/file_names.h"
#include "core/legacy_form.h"
#include "core/single_entry_zip.h"
#include "database_reading.h"
#include "support.h"
#include "zip_check.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
struct SaveFixture : ::testing::Test
{
    TempDir dir;
    DatabasePath db = SplitDatabasePath(dir.file("my.twk"));
    cipherKey key = DeriveCipherKey("пароль");
    // Covers what the layout could lose: non-ASCII text, a text with an empty line inside, a
    // section without fields and one without a name.
    tkarts karts{
        {0, 1, "Почта", {{"login", "ivan", 0}, {"password", "ёжик", 1}}, "first\r\n\r\nthird\r\n", 1},
        {1, 2, "Work", {{"url", "https://work.example", 2}}, "", 0},
        {0, 3, "", {}, "", 0},
    };

    // Goes through the password as a user's open would, and also demands that a file just written
    // is not reported as modified when read.
    tkarts Reopen(const char* password = "пароль")
    {
        const OpenedLines opened = OpenDatabaseLines(password, db.dbPath);
        EXPECT_EQ(opened.result, OpenResult::Accepted);
        EXPECT_FALSE(opened.modified);
        tkarts read;
        LinesToStore(opened.lines, read);
        return read;
    }
};

TEST_F(SaveFixture, FirstSaveWritesAFileThatOpensToTheSameStoreWithoutAnArchive)
{
    SaveDatabase(karts, db, key);
    EXPECT_EQ(Reopen(), karts);
    EXPECT_EQ(FileMode(db.dbPath), 0600u);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"my.twk"});
}

TEST_F(SaveFixture, NextSaveArchivesThePreviousFileWhichStillOpens)
{
    SaveDatabase(karts, db, key);
    const std::string first = ReadFile(db.dbPath);
    const std::time_t firstTime = FileMtime(db.dbPath);
    const tkarts firstStore = karts;

    RenameSection(karts, 2, "Renamed");
    SetFieldText(karts, 1, 1, "password", "new secret");
    SaveDatabase(karts, db, key);
    EXPECT_EQ(Reopen(), karts);
    ASSERT_TRUE(IsBackupArchiveOf(BackupSlotPath(db.dbDir, 1), "my.twk", first, firstTime));

    // Putting the archived file back gives the store as it was before the second save.
    WriteFile(db.dbPath, first);
    EXPECT_EQ(Reopen(), firstStore);
}

// Files may not grow past `limit` bytes while the grown store is saved.
ChildOutcome SaveWithFileSizeLimit(SaveFixture& f, off_t limit)
{
    // The store grows in the caller's fixture before the limit applies, so its file must outgrow
    // the archive of the one on disk.
    for (int i = 0; i < 200; ++i)
        AddSection(f.karts, 0);
    return RunWithFileSizeLimit([&] { SaveDatabase(f.karts, f.db, f.key); }, limit);
}

TEST_F(SaveFixture, FailedBackupEndsTheSaveBeforeTheDatabaseIsWritten)
{
    SaveDatabase(karts, db, key);
    const std::string before = ReadFile(db.dbPath);
    // Sixteen bytes cannot hold even an empty zip, whose end record takes 22, so the archive step
    // fails and the save never reaches the database.
    const ChildOutcome outcome = SaveWithFileSizeLimit(*this, 16);
    ASSERT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, EFBIG) << outcome.message;
    EXPECT_NE(outcome.message.find(BackupSlotPath(db.dbDir, 1)), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile(db.dbPath), before);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"my.twk"});
}

TEST_F(SaveFixture, FailedWriteAfterTheBackupLeavesThePreviousFileWhole)
{
    SaveDatabase(karts, db, key);
    const std::string before = ReadFile(db.dbPath);
    const std::time_t beforeTime = FileMtime(db.dbPath);
    // Room for the archive of the small old file, not for the grown new one.
    const auto archiveSize = MakeSingleEntryZip(db.dbName, before, beforeTime).size();
    // The 64 spare bytes let the archive through; the database file with 200 more sections then
    // hits the limit.
    const ChildOutcome outcome = SaveWithFileSizeLimit(*this, static_cast<off_t>(archiveSize + 64));
    ASSERT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, EFBIG) << outcome.message;
    EXPECT_NE(outcome.message.find(db.dbPath + " (the previous file was kept)"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile(db.dbPath), before);
    // The archive was finished before the write failed and stays, beside a database that did not
    // change.
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"my.twk", "wb1.zip"}));
    EXPECT_TRUE(IsBackupArchiveOf(BackupSlotPath(db.dbDir, 1), "my.twk", before, beforeTime));
}

TEST_F(SaveFixture, ReplacedDatabaseKeepsItsMode)
{
    SaveDatabase(karts, db, key);
    std::filesystem::permissions(db.dbPath, std::filesystem::perms(0640));
    SaveDatabase(karts, db, key);
    // The replacement takes over the mode set by the user, while the archive is created for the
    // owner alone.
    EXPECT_EQ(FileMode(db.dbPath), 0640u);
    EXPECT_EQ(FileMode(BackupSlotPath(db.dbDir, 1)), 0600u);
}

// The file on disk as a session would have opened it.
DiskState OpenedState(SaveFixture& f)
{
    DatabaseKey opened;
    PlainBody body;
    bool modified = false;
    EXPECT_EQ(OpenDatabaseFile("пароль", f.db.dbPath, opened, body, modified), OpenResult::Accepted);
    DiskState disk;
    // Both the path and the text are recorded: the text lets a later save find its own lines
    // unchanged, the file lets it notice a replacement.
    RememberOpenedFile(disk, f.db.dbPath, body.text());
    return disk;
}

// The digest of an opened text is compared with that of the lines a save lays out, so any line breaks
// the file had must give the digest of the same lines.
TEST(BodyDigest, OfATextIsThatOfItsLinesWhateverTheBreaks)
{
    for (const std::string text :
         {"1\r\nA\r\n0\r\n", "1\nA\n0\n", "1\rA\r0\r", "1\r\nA\n0\r", "1\r\nA\r\n0", "", "\r\n\r\n", "x\r\n\ny\r"})
        EXPECT_EQ(BodyDigest(std::string_view(text)), BodyDigest(SplitLines(text))) << text;
    // Without this check a digest that ignores its input would pass the loop above.
    EXPECT_NE(BodyDigest(std::string_view("1\r\nA\r\n")), BodyDigest(std::string_view("1\r\nB\r\n")));
}

TEST_F(SaveFixture, UnchangedBodyWritesAndArchivesNothing)
{
    SaveDatabase(karts, db, key);
    const std::string before = ReadFile(db.dbPath);
    const std::time_t beforeTime = FileMtime(db.dbPath);
    DiskState disk = OpenedState(*this);
    EXPECT_EQ(SaveDatabase(karts, db, key, disk, nullptr), SaveOutcome::Unchanged);
    EXPECT_EQ(ReadFile(db.dbPath), before);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"my.twk"});

    RenameSection(karts, 3, "Changed");
    EXPECT_EQ(SaveDatabase(karts, db, key, disk, nullptr), SaveOutcome::Written);
    EXPECT_EQ(Reopen(), karts);
    EXPECT_TRUE(IsBackupArchiveOf(BackupSlotPath(db.dbDir, 1), "my.twk", before, beforeTime));
}

TEST_F(SaveFixture, FileChangedOnDiskIsOverwrittenOnlyWhenTheQuestionSaysSo)
{
    SaveDatabase(karts, db, key);
    DiskState disk = OpenedState(*this);
    tkarts theirs = karts;
    RenameSection(theirs, 1, "Written by another program");
    SaveDatabase(theirs, db, key);
    const std::string theirFile = ReadFile(db.dbPath);
    const std::time_t theirTime = FileMtime(db.dbPath);

    RenameSection(karts, 2, "Mine");
    int asked = 0;
    // Declining must leave their file and the recorded state as they were, which is why the next
    // save asks again.
    EXPECT_EQ(SaveDatabase(karts, db, key, disk, [&] { return ++asked, false; }), SaveOutcome::Declined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadFile(db.dbPath), theirFile);

    EXPECT_EQ(SaveDatabase(karts, db, key, disk, [&] { return ++asked, true; }), SaveOutcome::Written);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Reopen(), karts);
    // Their version is the newest archive of the ring.
    EXPECT_TRUE(IsBackupArchiveOf(BackupSlotPath(db.dbDir, 2), "my.twk", theirFile, theirTime));
}

// Saves v1, v2, v3, then retries a grown store four times, each failing to write past the file size limit;
// `separateRuns` forgets what the failed save archived, as a new run of the CLI would.
void RetryFailedSaves(SaveFixture& f, bool separateRuns)
{
    std::vector<std::pair<std::string, std::time_t>> versions;
    for (const char* name : {"v1", "v2", "v3"})
    {
        RenameSection(f.karts, 3, name);
        SaveDatabase(f.karts, f.db, f.key);
        versions.emplace_back(ReadFile(f.db.dbPath), FileMtime(f.db.dbPath));
    }
    // wb1 holds v1, wb2 holds v2, the file is v3.
    DiskState disk = OpenedState(f);
    // The limit is measured on v3, the file a retry would archive: its archive fits, the grown
    // database does not.
    const auto archiveSize = MakeSingleEntryZip(f.db.dbName, versions[2].first, versions[2].second).size();
    for (int i = 0; i < 200; ++i)
        AddSection(f.karts, 0);
    const ChildOutcome outcome = RunWithFileSizeLimit(
        [&] {
            for (int retry = 0; retry < 4; ++retry)
            {
                // A fresh state no longer knows that v3 is archived, so the save has to find that
                // out from the ring itself.
                if (separateRuns)
                    disk = OpenedState(f);
                try
                {
                    SaveDatabase(f.karts, f.db, f.key, disk, nullptr);
                    // Thrown as a runtime_error, which the handler for system_error does not
                    // catch, so an unexpected success leaves the lambda and shows up in `outcome`.
                    throw std::runtime_error("a save past the file size limit did not fail");
                }
                catch (const std::system_error&)
                {
                }
            }
        },
        static_cast<off_t>(archiveSize + 64));
    ASSERT_FALSE(outcome.threw) << outcome.message;
    EXPECT_EQ(ReadFile(f.db.dbPath), versions[2].first);
    // Had each of the four retries added an archive, v2 would have been pushed out by copies of
    // v3. Instead v3 is archived once, as wb3, and takes the place of v1.
    EXPECT_EQ(DirectoryEntries(f.dir.path()), (std::vector<std::string>{"my.twk", "wb2.zip", "wb3.zip"}));
    EXPECT_TRUE(IsBackupArchiveOf(BackupSlotPath(f.db.dbDir, 2), "my.twk", versions[1].first, versions[1].second));
    EXPECT_TRUE(IsBackupArchiveOf(BackupSlotPath(f.db.dbDir, 3), "my.twk", versions[2].first, versions[2].second));
}

TEST_F(SaveFixture, RetriedFailedSavesKeepTheTwoPreviousVersionsInTheRing)
{
    RetryFailedSaves(*this, false);
}

TEST_F(SaveFixture, FailedSavesOfSeparateRunsArchiveTheFileOnce)
{
    RetryFailedSaves(*this, true);
}
} // namespace
