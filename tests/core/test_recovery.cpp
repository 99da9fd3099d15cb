#include "core/recovery.h"

#include "core/file_names.h"
#include "core/legacy_form.h"
#include "core/save.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {
struct RecoveryFixture : ::testing::Test
{
    TempDir dir;
    DatabasePath db = SplitDatabasePath(dir.file("my.twk"));
    cipherKey key = DeriveCipherKey("пароль");
    tkarts saved{{0, 1, "Почта", {{"login", "ivan", 0}}, "", 0}};
    tkarts changed{{0, 1, "Почта", {{"login", "ivan", 0}, {"password", "ёжик", 1}}, "новое\r\n", 0},
                   {1, 2, "Work", {}, "", 1}};

    tkarts Store(const PlainBody& body)
    {
        tkarts karts;
        TextToStore(body.text(), karts);
        return karts;
    }
};

TEST_F(RecoveryFixture, ChangesWrittenAfterTheDatabaseAreReadBackWithTheSameKey)
{
    SaveDatabase(saved, db, key);
    SetFileMtime(db.dbPath, FileMtime(db.dbPath) - 10);
    WriteRecoveryFile(changed, db, key);
    EXPECT_EQ(FileMode(RecoveryFilePath(db)), 0600u);
    EXPECT_EQ(RecoveryFilePath(db), db.dbPath + ".unsaved");

    const auto recovered = ReadRecoveryFile(db, key);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(Store(recovered->body), changed);
    EXPECT_EQ(recovered->written, FileMtime(RecoveryFilePath(db)));
}

TEST_F(RecoveryFixture, NewDatabaseNeverSavedStillRecovers)
{
    WriteRecoveryFile(changed, db, key);
    const auto recovered = ReadRecoveryFile(db, key);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(Store(recovered->body), changed);
}

TEST_F(RecoveryFixture, IgnoredWhenAbsentOlderThanTheDatabaseOrOfAnotherPassword)
{
    SaveDatabase(saved, db, key);
    EXPECT_FALSE(ReadRecoveryFile(db, key));

    WriteRecoveryFile(changed, db, key);
    SetFileMtime(RecoveryFilePath(db), FileMtime(db.dbPath) - 10);
    EXPECT_FALSE(ReadRecoveryFile(db, key));

    WriteRecoveryFile(changed, db, DeriveCipherKey("другой"));
    SetFileMtime(db.dbPath, FileMtime(RecoveryFilePath(db)) - 10);
    EXPECT_FALSE(ReadRecoveryFile(db, key));
    // A file it cannot read is never removed: it may hold someone's only copy.
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"my.twk", "my.twk.unsaved"}));
}

TEST_F(RecoveryFixture, RemoveLeavesTheDatabaseAlone)
{
    SaveDatabase(saved, db, key);
    WriteRecoveryFile(changed, db, key);
    RemoveRecoveryFile(db);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"my.twk"});
}
} // namespace
