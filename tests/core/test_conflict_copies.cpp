/*
 * Checks which file names count as conflict copies of a given database, and how such copies are
 * found and moved away. A table feeds names to IsConflictCopyName without touching the disk. The
 * two tests after it work in a temporary folder: one expects FindConflictCopies to list just the
 * matching regular files, the other moves copies with MoveIntoConflictsFolder and then expects the
 * search to come back empty.
 */
#include "core/conflict_copies.h"

#include "core/file_names.h"

#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {
struct NameCase
{
    // Becomes part of the test's name, where GoogleTest accepts just letters, digits and
    // underscores; a label with a space or a dash stops the run.
    const char* label;
    const char* dbName;
    const char* name;
    bool isCopy;
};

class ConflictCopyNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ConflictCopyNames, MatchOnlyTheSyncToolsPatternsForThisDatabase)
{
    EXPECT_EQ(IsConflictCopyName(GetParam().dbName, GetParam().name), GetParam().isCopy);
}

// The conflict text has to stand between the stem and the extension: my.twk gives my, then
// .sync-conflict-20261216-153012-ABCDEFG, then .twk. The name a+b.twk guards against an unescaped
// pattern, where a+b would mean one or more a and then b, and so accept aab.
INSTANTIATE_TEST_SUITE_P(
    Table, ConflictCopyNames,
    ::testing::Values(
        NameCase{"syncthing", "my.twk", "my.sync-conflict-20261216-153012-ABCDEFG.twk", true},
        NameCase{"nextcloud", "my.twk", "my (conflicted copy 2026-12-16 153012).twk", true},
        NameCase{"dropbox", "my.twk", "my (Ann's conflicted copy 2026-12-16).twk", true},
        NameCase{"dropbox_name_with_spaces", "my.twk", "my (Ann Lee's conflicted copy 2026-12-16).twk", true},
        NameCase{"name_with_regex_characters", "a+b (1).twk", "a+b (1).sync-conflict-20261216-153012-ABCDEFG.twk",
                 true},
        NameCase{"database_without_extension", "vault", "vault.sync-conflict-20261216-153012-ABCDEFG", true},
        NameCase{"the_database_itself", "my.twk", "my.twk", false},
        NameCase{"another_database", "my.twk", "mine.sync-conflict-20261216-153012-ABCDEFG.twk", false},
        NameCase{"regex_character_taken_literally", "a+b.twk", "aab.sync-conflict-20261216-153012-ABCDEFG.twk", false},
        NameCase{"other_extension", "my.twk", "my.sync-conflict-20261216-153012-ABCDEFG.txt", false},
        NameCase{"recovery_file_of_a_copy", "my.twk", "my.sync-conflict-20261216-153012-ABCDEFG.twk.unsaved", false},
        NameCase{"temporary_file_of_a_copy", "my.twk", "my (conflicted copy 2026-12-16 153012).twk.partial-a1b2c3",
                 false},
        NameCase{"short_device_id", "my.twk", "my.sync-conflict-20261216-153012-ABC.twk", false},
        NameCase{"date_with_dashes_in_syncthing", "my.twk", "my.sync-conflict-2026-12-16-153012-ABCDEFG.twk", false},
        NameCase{"nextcloud_without_time", "my.twk", "my (conflicted copy 2026-12-16).twk", false},
        NameCase{"dropbox_without_owner", "my.twk", "my ('s conflicted copy 2026-12-16).twk", false},
        NameCase{"plain_copy", "my.twk", "my (copy).twk", false},
        NameCase{"prefix_before_the_name", "my.twk", "old my.sync-conflict-20261216-153012-ABCDEFG.twk", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST(ConflictCopies, AreFoundBesideTheDatabaseSortedAndOnlyAsFiles)
{
    const TempDir dir;
    const DatabasePath db = dir.Database("my.twk");
    WriteFile(db.dbPath, "db");
    WriteFile(dir.file("my (conflicted copy 2026-12-16 153012).twk"), "copy");
    WriteFile(dir.file("my.sync-conflict-20261216-153012-ABCDEFG.twk"), "copy");
    WriteFile(dir.file("other.sync-conflict-20261216-153012-ABCDEFG.twk"), "copy");
    // This folder's name matches the pattern, so only a check of the file type keeps it out of the
    // result.
    std::filesystem::create_directory(dir.file("my (Ann's conflicted copy 2026-12-16).twk"));
    // A space (0x20) sorts before a dot (0x2e), which puts the bracketed name first.
    EXPECT_EQ(FindConflictCopies(db),
              (std::vector<std::string>{dir.file("my (conflicted copy 2026-12-16 153012).twk"),
                                        dir.file("my.sync-conflict-20261216-153012-ABCDEFG.twk")}));
}

TEST(ConflictCopies, MoveIntoAPrivateFolderWithoutOverwritingAnEarlierOne)
{
    const TempDir dir;
    const DatabasePath db = dir.Database("my.twk");
    const std::string name = "my (conflicted copy 2026-12-16 153012).twk";
    WriteFile(dir.file(name), "first");
    EXPECT_EQ(MoveIntoConflictsFolder(db, dir.file(name)), ConflictsFolderPath(db) + name);
    WriteFile(dir.file(name), "second");
    // The number goes before the extension and starts at 2, so the moved file still ends in .twk.
    EXPECT_EQ(MoveIntoConflictsFolder(db, dir.file(name)),
              ConflictsFolderPath(db) + "my (conflicted copy 2026-12-16 153012) (2).twk");
    EXPECT_EQ(ReadFile(ConflictsFolderPath(db) + name), "first");
    EXPECT_EQ(ReadFile(ConflictsFolderPath(db) + "my (conflicted copy 2026-12-16 153012) (2).twk"), "second");
    EXPECT_EQ(FileMode(ConflictsFolderPath(db)) & 0777, 0700u);
    // The conflicts folder now holds two files with matching names, so an empty result shows that
    // the search does not reach into it.
    EXPECT_TRUE(FindConflictCopies(db).empty());
}
} // namespace
