#include "save.h"

#include "backup.h"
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
    tkarts karts{
        {0, 1, "Почта", {{"login", "ivan", 0}, {"password", "ёжик", 1}}, "first\r\n\r\nthird\r\n", 1},
        {1, 2, "Work", {{"url", "https://work.example", 2}}, "", 0},
        {0, 3, "", {}, "", 0},
    };

    tkarts Reopen(const char* password = "пароль")
    {
        cipherKey opened{};
        tlines lines;
        bool modified = false;
        EXPECT_EQ(OpenDatabaseFile(password, db.dbPath, opened, lines, modified), OpenResult::Accepted);
        EXPECT_FALSE(modified);
        tkarts read;
        LinesToStore(lines, read);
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
    for (int i = 0; i < 200; ++i)
        AddSection(f.karts, 0);
    return RunWithFileSizeLimit([&] { SaveDatabase(f.karts, f.db, f.key); }, limit);
}

TEST_F(SaveFixture, FailedBackupEndsTheSaveBeforeTheDatabaseIsWritten)
{
    SaveDatabase(karts, db, key);
    const std::string before = ReadFile(db.dbPath);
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
    const ChildOutcome outcome = SaveWithFileSizeLimit(*this, static_cast<off_t>(archiveSize + 64));
    ASSERT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errorCode, EFBIG) << outcome.message;
    EXPECT_NE(outcome.message.find(db.dbPath + " (the previous file was kept)"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile(db.dbPath), before);
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"my.twk", "wb1.zip"}));
    EXPECT_TRUE(IsBackupArchiveOf(BackupSlotPath(db.dbDir, 1), "my.twk", before, beforeTime));
}

TEST_F(SaveFixture, ReplacedDatabaseKeepsItsMode)
{
    SaveDatabase(karts, db, key);
    std::filesystem::permissions(db.dbPath, std::filesystem::perms(0640));
    SaveDatabase(karts, db, key);
    EXPECT_EQ(FileMode(db.dbPath), 0640u);
    EXPECT_EQ(FileMode(BackupSlotPath(db.dbDir, 1)), 0600u);
}
} // namespace
