/*
 * Exercises the recovery file that holds unsaved changes beside a database: writing it, reading it
 * back with the database's key, and the conditions under which it is not offered. File times are
 * set by hand where needed, so that a refusal can be pinned to one cause: age, key, kind of file
 * or the database version it was made over. The tests share a fixture with a temporary folder, one
 * key and two different stores.
 */
#include "core/recovery.h"

#include "core/file_error.h"
#include "core/file_names.h"
#include "core/legacy_form.h"
#include "core/save.h"
#include "support.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>

namespace {
struct RecoveryFixture : ::testing::Test
{
    TempDir dir;
    DatabasePath db = SplitDatabasePath(dir.file("my.twk"));
    cipherKey key = DeriveCipherKey("пароль");
    tkarts saved{{0, 1, "Почта", {{"login", "ivan", 0}}, "", 0}};
    tkarts changed{{0, 1, "Почта", {{"login", "ivan", 0}, {"password", "ёжик", 1}}, "новое\r\n", 0},
                   {1, 2, "Work", {}, "", 1}};

    // Parses a recovered body into a store, so that tests compare sections and fields by value and
    // not the text layout.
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
    // Ten seconds back makes the database clearly older, even where file times are compared in
    // whole seconds.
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
    // The times are in the right order here, which leaves the other key as the reason for the
    // refusal.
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

TEST_F(RecoveryFixture, TellsHowManySectionsItHolds)
{
    WriteRecoveryFile(changed, db, key);
    const auto recovered = ReadRecoveryFile(db, key);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->sections, changed.size());
}

// An older version of the database, planted under the recovery file's name, opens with the same key; it
// must never come back as "unsaved changes" (a revoked password would return with it).
TEST_F(RecoveryFixture, CopyOfADatabaseFileIsNeverTakenForARecoveryFile)
{
    SaveDatabase(changed, db, key);
    const std::string older = ReadFile(db.dbPath);
    SaveDatabase(saved, db, key);
    WriteFile(RecoveryFilePath(db), older);
    // With the copy newer than the database and the key the right one, neither age nor password
    // can explain the refusal; the kind of file must.
    SetFileMtime(db.dbPath, FileMtime(RecoveryFilePath(db)) - 10);
    EXPECT_FALSE(ReadRecoveryFile(db, key));
    EXPECT_EQ(ReadFile(RecoveryFilePath(db)), older);
}

// Changes made over one version of the database are offered only while that version is on disk.
TEST_F(RecoveryFixture, ChangesToAnotherVersionOfTheDatabaseAreNotOffered)
{
    // The second case keeps the text and changes only the sealed bytes, so a recovery file must be
    // tied to the file as written, not to its content.
    const struct
    {
        const char* name;
        std::function<void()> replaceDatabase;
    } cases[] = {
        {"another body", [&] { SaveDatabase(changed, db, key); }},
        {"the same body sealed anew", [&] { SaveDatabase(saved, db, key); }},
        {"no database file", [&] { std::filesystem::remove(db.dbPath); }},
    };
    for (const auto& replaced : cases)
    {
        SCOPED_TRACE(replaced.name);
        SaveDatabase(saved, db, key);
        WriteRecoveryFile(changed, db, key);
        const std::string recovery = ReadFile(RecoveryFilePath(db));
        replaced.replaceDatabase();
        // Put back byte for byte, whatever the replacement did to it, and then dated ahead of the
        // database so that age is not the cause.
        WriteFile(RecoveryFilePath(db), recovery);
        SetFileMtime(RecoveryFilePath(db), std::time(nullptr) + 10);
        EXPECT_FALSE(ReadRecoveryFile(db, key));
    }
    // A recovery file of a database never saved is not offered once a database file stands there.
    std::filesystem::remove(db.dbPath);
    WriteRecoveryFile(changed, db, key);
    SaveDatabase(saved, db, key);
    SetFileMtime(RecoveryFilePath(db), std::time(nullptr) + 10);
    EXPECT_FALSE(ReadRecoveryFile(db, key));
}

TEST_F(RecoveryFixture, LinkAtTheRecoveryFileIsRefusedAndNotFollowed)
{
    const TempDir elsewhere;
    const std::string own = elsewhere.file("own.txt");
    WriteFile(own, "the user's own file");
    SaveDatabase(saved, db, key);
    // One target exists and one does not: following the first would overwrite the user's file,
    // following the second would create one.
    for (const std::string& target : {own, elsewhere.file("not-yet.txt")})
    {
        // This removes the link of the previous round and not its target; in the first round there
        // is nothing to remove, which is no error.
        std::filesystem::remove(RecoveryFilePath(db));
        std::filesystem::create_symlink(target, RecoveryFilePath(db));
        try
        {
            WriteRecoveryFile(changed, db, key);
            ADD_FAILURE() << "the recovery file was written through a link to " << target;
        }
        catch (const FileError& error)
        {
            EXPECT_TRUE(error.parts().symbolicLink);
            EXPECT_EQ(error.parts().path, RecoveryFilePath(db));
            EXPECT_EQ(error.parts().kind, "recovery file");
        }
        EXPECT_FALSE(ReadRecoveryFile(db, key));
    }
    EXPECT_EQ(ReadFile(own), "the user's own file");
    EXPECT_EQ(DirectoryEntries(elsewhere.path()), std::vector<std::string>{"own.txt"});
}
} // namespace
