/*
 * Checks which backup archive is picked as the common base for a merge when the real one is
 * unknown. The fixture writes real archives into a temporary folder, MergeBaseCandidates names the
 * paths to look at, and ChooseMergeBase opens them with the key and weighs their stores against
 * ours and theirs. The stores below are built so that each step of that choice, first theirs, then
 * ours, then the date, can decide a case alone.
 */
#include "core/merge_base.h"

#include "core/backup.h"
#include "core/database_file.h"
#include "core/file_names.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/single_entry_zip.h"
#include "core/store_tree.h"
#include "core/text_layout.h"

#include "merge_stores.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {
const tzapkart kLogin{"login", "ann", 0};
const tzapkart kTheirLogin{"login", "bob", 0};

// The copy both sides started from, each side's change of it, and a version from long before.
const tkarts kBase = StoreOf({{"Mail", {kLogin}}, {"Bank"}});
// One section away from kBase, while kTheirs is one value away from it, so the base lies between
// the two.
const tkarts kOurs = StoreOf({{"Mail", {kLogin}}, {"Bank"}, {"Ours"}});
const tkarts kTheirs = StoreOf({{"Mail", {kTheirLogin}}, {"Bank"}});
// Lacks both the login and Bank, which puts it further from theirs than kBase is.
const tkarts kLongBefore = StoreOf({{"Mail"}});
// As far from theirs as kOurs is, but further from ours.
const tkarts kElsewhere = StoreOf({{"Mail", {kLogin}}, {"Bank"}, {"Elsewhere"}});

constexpr std::time_t kOlder = 1790000000;
// One day after kOlder.
constexpr std::time_t kNewer = 1790086400;

// Holds one database in its own folder. The order of the members matters: db is made from dir, so
// dir has to be declared first.
struct MergeBaseFixture : ::testing::Test
{
    TempDir dir;
    DatabasePath db = dir.Database("my.twk");
    DatabaseKey key = DeriveCipherKey("pw");

    // An archive as the ring keeps it: the database file of `karts` under `withKey`, dated `modified`.
    void WriteArchive(const std::string& archivePath, const tkarts& karts, std::time_t modified,
                      const DatabaseKey& withKey)
    {
        // The database is first written as a plain file under a scratch name, since its bytes are
        // needed for the zip; the entry inside carries the database's own name.
        const std::string scratch = dir.file("scratch.twk");
        tlines lines = StoreToLines(karts);
        AddHeaderLines(lines);
        WriteDatabaseText(scratch, lines, withKey);
        WriteFile(archivePath, MakeSingleEntryZip(db.dbName, ReadFile(scratch), modified));
        std::remove(scratch.c_str());
        // Comes last, because writing the archive sets its time to now. The zip entry and the file
        // thus carry the same date.
        SetFileMtime(archivePath, modified);
    }
    // An overload rather than a default argument, as a default argument cannot name the member
    // key.
    void WriteArchive(const std::string& archivePath, const tkarts& karts, std::time_t modified = kOlder)
    {
        WriteArchive(archivePath, karts, modified, key);
    }

    std::string Slot(int n) const { return BackupSlotPath(db.dbDir, n); }

    // Acts as if a sync conflict copy lay beside the database. Only its path is given; the stores
    // compared are kOurs and kTheirs.
    std::optional<MergeBase> Choose() const
    {
        return ChooseMergeBase(MergeBaseCandidates(db, dir.file("my.sync-conflict-20261216-153012-ABCDEFG.twk")), key,
                               kOurs, kTheirs);
    }
};

// Points at one of the stores above, which live as long as the program, so the cases can be copied
// freely.
struct Archive
{
    int slot; // 1..3, or 0 for the prepared archive
    const tkarts* karts;
    std::time_t modified;
};

struct ChoiceCase
{
    const char* label;
    std::vector<Archive> archives;
    int chosenSlot;
};

// Joins the fixture with the parameter interface, so the table cases use the same WriteArchive and
// Choose as the plain tests.
class BaseChoice : public MergeBaseFixture, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(BaseChoice, ClosestToTheirsThenToOursThenNewest)
{
    for (const Archive& archive : GetParam().archives)
        WriteArchive(archive.slot == 0 ? PreparedArchivePath(db) : Slot(archive.slot), *archive.karts,
                     archive.modified);
    const std::optional<MergeBase> base = Choose();
    ASSERT_TRUE(base.has_value());
    const int slot = GetParam().chosenSlot;
    EXPECT_EQ(base->path, slot == 0 ? PreparedArchivePath(db) : Slot(slot));
    // A right path with the wrong contents would still spoil a merge, so the store handed back is
    // compared with the one written to that slot.
    for (const Archive& archive : GetParam().archives)
    {
        if (archive.slot == slot)
        {
            EXPECT_TRUE(SameTree(base->karts, *archive.karts)) << Describe(base->karts);
        }
    }
}

// The cases set the criteria against each other. The older kBase beats a newer kLongBefore in
// either slot; kOurs and kElsewhere tie on theirs, and kOurs wins although it is older. With equal
// stores the newer date wins, whichever slot holds it. The labels become test names, so they may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rings, BaseChoice,
    ::testing::Values(ChoiceCase{"CloserInTheFirstSlot", {{1, &kBase, kOlder}, {2, &kLongBefore, kNewer}}, 1},
                      ChoiceCase{"CloserInTheSecondSlot", {{1, &kLongBefore, kNewer}, {2, &kBase, kOlder}}, 2},
                      ChoiceCase{"PreparedArchiveCounts", {{0, &kBase, kOlder}, {3, &kLongBefore, kNewer}}, 0},
                      ChoiceCase{"TieOnTheirsCloserToOurs", {{1, &kElsewhere, kNewer}, {2, &kOurs, kOlder}}, 2},
                      ChoiceCase{"SameStoresNewerInTheLaterSlot", {{1, &kBase, kOlder}, {3, &kBase, kNewer}}, 3},
                      ChoiceCase{"SameStoresNewerInTheEarlierSlot", {{1, &kBase, kNewer}, {3, &kBase, kOlder}}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MergeBaseFixture, ArchivesUnderAnotherKeyOrDamagedArePassedOver)
{
    // Closer and newer than the archive in slot 3, so it would win if it were not passed over.
    WriteArchive(Slot(1), kBase, kNewer, DeriveCipherKey("another password"));
    WriteFile(Slot(2), "not an archive");
    WriteArchive(Slot(3), kLongBefore, kOlder);
    const std::optional<MergeBase> base = Choose();
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->path, Slot(3));
    EXPECT_TRUE(SameTree(base->karts, kLongBefore));
}

TEST_F(MergeBaseFixture, NoArchiveThatOpensIsNoBase)
{
    EXPECT_FALSE(Choose().has_value()) << "no archives at all";
    // The path now exists but does not open with the key, which must give the same answer as an
    // empty folder.
    WriteArchive(Slot(1), kBase, kNewer, DeriveCipherKey("another password"));
    EXPECT_FALSE(Choose().has_value()) << "only one under another key";
}

TEST_F(MergeBaseFixture, ACopyInAnotherFolderAddsTheArchivesThere)
{
    const std::string beside = PreparedArchivePath(db);
    // The copy lies in the database's own folder, so its four paths are listed once and not again
    // for the copy.
    EXPECT_EQ(MergeBaseCandidates(db, dir.file("my (conflicted copy 2026-12-16 153012).twk")),
              (std::vector<std::string>{Slot(1), Slot(2), Slot(3), beside}));

    const TempDir other;
    const std::vector<std::string> candidates = MergeBaseCandidates(db, other.file("my.twk"));
    EXPECT_EQ(candidates, (std::vector<std::string>{Slot(1), Slot(2), Slot(3), beside, BackupSlotPath(other.dir(), 1),
                                                    BackupSlotPath(other.dir(), 2), BackupSlotPath(other.dir(), 3),
                                                    PreparedArchivePath(other.Database("my.twk"))}));
    // Both archives get the same date, so closeness alone decides in favour of the other folder,
    // though its paths come later in the list.
    WriteArchive(BackupSlotPath(other.dir(), 2), kBase);
    WriteArchive(Slot(1), kLongBefore);
    // Called directly because Choose always places the copy in the database's own folder.
    const std::optional<MergeBase> base = ChooseMergeBase(candidates, key, kOurs, kTheirs);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->path, BackupSlotPath(other.dir(), 2));
}
} // namespace
