/*
 * Checks the backup ring of a database folder: three slots, where BackupDatabase writes the next
 * free one and deletes the one after it, so the gap tells which archive is newest. PreparedBackup
 * compresses the opened file ahead of time, and a later save may move that archive into the ring
 * if the file is still the same one. The tests write a database into a temporary folder, run
 * saves, and compare slots by entry name, bytes and time. Some replace files, damage archives or
 * plant links between the steps, to pin down when a prepared archive may be used and when a save
 * adds nothing.
 */
#include "core/backup.h"
#include "core/single_entry_zip.h"

#include "core/file_identity.h"
#include "core/file_names.h"
#include "core/files.h"
#include "core/prepared_backup.h"
#include "support.h"
#include "zip_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/stat.h>

namespace {
const std::set<std::string> kNoArchives;

// A struct with public members, because RingSnapshot and the case functions further down reach
// into it from outside.
struct BackupFixture : ::testing::Test
{
    // Declared before db, whose initialiser asks it for a path.
    TempDir dir;
    DatabasePath db = SplitDatabasePath(dir.file("база.twk"));

    // A zone far from UTC, so an archive dated in UTC instead of local time shows.
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "TST-5:30", 1);
        ::tzset();
    }

    std::string Slot(int n) const { return BackupSlotPath(db.dbDir, n); }

    // Goes by presence alone, whatever the slot holds. exists() follows links, so a link to a
    // missing file counts as absent.
    std::set<std::string> Archives() const
    {
        std::set<std::string> present;
        for (int n = 1; n <= 3; ++n)
            if (std::filesystem::exists(Slot(n)))
                present.insert("wb" + std::to_string(n));
        return present;
    }

    // Database content that Deflate can shrink, different for every version; an odd second in the
    // time shows the rounding to the 2-second steps of the archive's clock.
    std::string WriteDatabase(int version)
    {
        const std::string content = "version " + std::to_string(version) + "\r\n" + std::string(300, 'a');
        WriteFile(db.dbPath, content);
        // One day per version. 86400 is even, so the time stays odd for each of them: version 1
        // gets 1700086401.
        SetFileMtime(db.dbPath, 1700000001 + 86400 * version);
        return content;
    }
};

// The slot one save must write, and the archives that must be left after it.
struct SaveStep
{
    int written;
    std::set<std::string> afterwards;
};

TEST_F(BackupFixture, SixSavesCycleThroughTheRingKeepingOneSlotFree)
{
    // The third save writes slot 3 and drops slot 1. From then on two archives remain: the fourth
    // save fills slot 1 and deletes slot 2, leaving 3 and 1.
    const SaveStep steps[] = {{1, {"wb1"}},        {2, {"wb1", "wb2"}}, {3, {"wb2", "wb3"}},
                              {1, {"wb3", "wb1"}}, {2, {"wb1", "wb2"}}, {3, {"wb2", "wb3"}}};
    int version = 0;
    for (const SaveStep& step : steps)
    {
        SCOPED_TRACE("save " + std::to_string(++version));
        const std::string content = WriteDatabase(version);
        BackupDatabase(db);
        EXPECT_EQ(Archives(), step.afterwards);
        EXPECT_TRUE(IsBackupArchiveOf(Slot(step.written), "база.twk", content, FileMtime(db.dbPath)));
        EXPECT_EQ(FileMode(Slot(step.written)), 0600u);
        EXPECT_EQ(ReadFile(db.dbPath), content);
    }
}

TEST_F(BackupFixture, IncompressibleDatabaseIsStored)
{
    // Pseudo-random bytes have no repetition for Deflate to use. The fixed seed gives the same
    // 4000 bytes on every run.
    std::mt19937 random(7);
    std::string content;
    for (int i = 0; i < 4000; ++i)
        content.push_back(static_cast<char>(random()));
    WriteFile(db.dbPath, content);
    BackupDatabase(db);
    EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", content, FileMtime(db.dbPath)));
}

TEST_F(BackupFixture, OnlySlotTwoTakenGoesToSlotOneAndDeletesSlotTwo)
{
    // Slot 1 is free, so it is written, and slot 2 then becomes the one to clear, whatever it
    // holds.
    WriteFile(Slot(2), "older archive");
    const std::string content = WriteDatabase(1);
    BackupDatabase(db);
    EXPECT_EQ(Archives(), (std::set<std::string>{"wb1"}));
    EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", content, FileMtime(db.dbPath)));
}

TEST_F(BackupFixture, AllSlotsTakenWritesAndDeletesNothing)
{
    // With no gap there is neither a free slot to write nor a way to tell which archive is oldest,
    // so the files must keep their bytes.
    for (int n = 1; n <= 3; ++n)
        WriteFile(Slot(n), "by hand " + std::to_string(n));
    WriteDatabase(1);
    BackupDatabase(db);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadFile(Slot(n)), "by hand " + std::to_string(n));
}

TEST_F(BackupFixture, FailedDeletionOfTheNextSlotIsIgnored)
{
    // A directory with something in it resists a plain remove even when the tests run as root,
    // which a file in a read-only folder would not.
    std::filesystem::create_directory(Slot(2));
    WriteFile(Slot(2) + "/occupant", "x");
    const std::string content = WriteDatabase(1);
    EXPECT_NO_THROW(BackupDatabase(db));
    EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", content, FileMtime(db.dbPath)));
    EXPECT_TRUE(std::filesystem::is_directory(Slot(2)));
}

// unzip restores the entry's mode, also over a file it replaces: a restored database must stay private.
TEST_F(BackupFixture, UnzipRestoresTheDatabaseReadableByItsOwnerOnly)
{
    const std::string content = WriteDatabase(1);
    BackupDatabase(db);
    const TempDir restore;
    const std::string restored = restore.file("база.twk");
    WriteFile(restored, "a private file of the same name");
    ASSERT_EQ(::chmod(restored.c_str(), 0600), 0);

    // -o replaces the existing file without asking; a question would have nobody to answer it.
    const ProgramResult unzip = RunProgram({"unzip", "-o", "-q", Slot(1), "-d", restore.path()});
    // By convention 127 reports a command that was not found.
    if (unzip.exitCode == 127)
        GTEST_SKIP() << "unzip is not installed";
    ASSERT_EQ(unzip.exitCode, 0) << unzip.output;
    EXPECT_EQ(ReadFile(restored), content);
    EXPECT_EQ(FileMode(restored), 0600u);
}

TEST_F(BackupFixture, NoDatabaseFileMakesNoArchive)
{
    BackupDatabase(db);
    EXPECT_EQ(Archives(), kNoArchives);
    // Now something exists at the path, but it is not a regular file; it has to be treated like a
    // missing database, without an error.
    std::filesystem::create_directory(db.dbPath);
    BackupDatabase(db);
    EXPECT_EQ(Archives(), kNoArchives);
}

TEST_F(BackupFixture, TwoDatabasesShareTheRingAndTheEntryNameTellsThemApart)
{
    const std::string first = WriteDatabase(1);
    BackupDatabase(db);
    const DatabasePath other = SplitDatabasePath(dir.file("other.twk"));
    WriteFile(other.dbPath, "the other database");
    // The ring belongs to the folder and not to one database, so this save continues in slot 2.
    BackupDatabase(other);
    EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", first, FileMtime(db.dbPath)));
    EXPECT_TRUE(IsBackupArchiveOf(Slot(2), "other.twk", "the other database", FileMtime(other.dbPath)));
}

TEST_F(BackupFixture, EntryNameHasNoDirectoryEvenForARelativePath)
{
    const std::string content = WriteDatabase(1);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    BackupDatabase(SplitDatabasePath("./база.twk"));
    // The current directory is shared by the whole process, so it is put back before the checks.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", content, FileMtime(db.dbPath)));
}
TEST_F(BackupFixture, PreparedArchiveOfTheUnchangedFileIsWrittenInsteadOfDeflatingAgain)
{
    const std::string content = WriteDatabase(1);
    PreparedBackup prepared(db, IdentifyFile(db.dbPath));
    // There is no Wait before this call, so the save may meet a worker that is still compressing;
    // slot 1 must hold a complete archive either way.
    BackupDatabase(db, &prepared);
    EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", content, FileMtime(db.dbPath)));
    EXPECT_EQ(FileMode(Slot(1)), 0600u);
    // Moved into the ring: nothing is left to hand over.
    EXPECT_FALSE(std::filesystem::exists(PreparedArchivePath(db)));
    EXPECT_FALSE(prepared.MoveTo(Slot(2), IdentifyFile(db.dbPath)));
}

// Another program replaced the file before the worker looked: that file is no version of the opened
// store, and a merge must never take it for the base.
TEST_F(BackupFixture, NoArchiveIsPreparedOfAFileReplacedSinceTheOpen)
{
    WriteDatabase(1);
    const FileIdentity opened = IdentifyFile(db.dbPath);
    // Version 2 is as long as version 1 but has another digit and a time one day later, so
    // `opened` no longer describes the file.
    WriteDatabase(2);
    PreparedBackup prepared(db, opened);
    // Without the wait, the archive could be missing merely because the worker had not got that
    // far.
    prepared.Wait();
    EXPECT_FALSE(std::filesystem::exists(PreparedArchivePath(db)));
    EXPECT_FALSE(prepared.MoveTo(Slot(1), IdentifyFile(db.dbPath)));
}

// The archive waits on disk, not in memory, readable by its owner only, and goes with a session that
// saves nothing.
TEST_F(BackupFixture, PreparedArchiveIsAPrivateFileRemovedWhenUnused)
{
    WriteDatabase(1);
    const std::string archive = PreparedArchivePath(db);
    EXPECT_EQ(archive, dir.file(".база.twk.prepared.zip"));
    {
        // The inner block ends the object's life before the checks below, as it is the destructor
        // that has to remove the file.
        PreparedBackup prepared(db, IdentifyFile(db.dbPath));
        prepared.Wait();
        EXPECT_EQ(FileMode(archive), 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_FALSE(std::filesystem::exists(Slot(1)));
}

// A program killed while it wrote the archive left libzip's temporary file; the next one removes it.
TEST_F(BackupFixture, PreparingRemovesTheTemporaryArchiveOfAKilledProgram)
{
    WriteDatabase(1);
    const std::string archive = PreparedArchivePath(db);
    // Six letters and digits after the dot give this name the form of libzip's temporary files.
    // ".notes" has five letters, and must survive.
    WriteFile(archive + ".Ab12Cd", "cut short");
    WriteFile(archive + ".notes", "somebody else's");
    PreparedBackup prepared(db, IdentifyFile(db.dbPath));
    prepared.Wait();
    EXPECT_FALSE(std::filesystem::exists(archive + ".Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(archive + ".notes"));
    EXPECT_TRUE(std::filesystem::exists(archive));
}

// Another program may write the file while this one runs: the ring must get the file as it is then.
TEST_F(BackupFixture, FileChangedAfterPreparingIsArchivedAsItIsNow)
{
    const std::string replacement = dir.file("replacement");
    const struct
    {
        const char* change;
        std::function<std::string()> apply;
    } cases[] = {
        {"rewritten in place", [&] { return WriteDatabase(9); }},
        {"replaced by a file of the same size and time",
         [&] {
             // "version 8" has nine bytes, like the "version 2" it replaces, so the size stays at
             // 311 bytes.
             const std::string now = "version 8" + ReadFile(db.dbPath).substr(9);
             WriteFile(replacement, now);
             SetFileMtime(replacement, FileMtime(db.dbPath));
             // The rename puts a different file at the path. Its size and time equal the old ones,
             // so comparing only those two would let the outdated archive through.
             std::filesystem::rename(replacement, db.dbPath);
             return now;
         }},
    };
    int slot = 1;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.change);
        // The slot number doubles as the version number. The ring is not emptied between the
        // cases, so the second one lands in slot 2.
        WriteDatabase(slot);
        PreparedBackup prepared(db, IdentifyFile(db.dbPath));
        prepared.Wait();
        const std::string now = testCase.apply();
        BackupDatabase(db, &prepared);
        EXPECT_TRUE(IsBackupArchiveOf(Slot(slot), "база.twk", now, FileMtime(db.dbPath)));
        ++slot;
    }
}

TEST_F(BackupFixture, PreparedArchiveOfAnIncompressibleFileIsStored)
{
    std::mt19937 random(11);
    std::string content;
    for (int i = 0; i < 4000; ++i)
        content.push_back(static_cast<char>(random()));
    WriteFile(db.dbPath, content);
    // Incompressible data takes the prepared route here, where the earlier test let the save
    // itself make the archive.
    PreparedBackup prepared(db, IdentifyFile(db.dbPath));
    BackupDatabase(db, &prepared);
    EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", content, FileMtime(db.dbPath)));
    EXPECT_FALSE(std::filesystem::exists(PreparedArchivePath(db)));
}

TEST_F(BackupFixture, NoFileToPrepareGivesNoArchive)
{
    PreparedBackup prepared(db, IdentifyFile(db.dbPath));
    prepared.Wait();
    // The database appears only after the worker has finished, so there is nothing to move, and a
    // refused move must not leave a file in the slot.
    WriteDatabase(1);
    EXPECT_FALSE(prepared.MoveTo(Slot(1), IdentifyFile(db.dbPath)));
    EXPECT_FALSE(std::filesystem::exists(Slot(1)));
}

// Links someone else planted in the database's folder, at the slot the ring writes next or at the prepared
// archive, aimed at a file of the user's elsewhere and at a name where the user has no file yet.
class PlantedLinks : public BackupFixture, public ::testing::WithParamInterface<int>
{
protected:
    TempDir elsewhere;
    const std::string own = elsewhere.file("own.txt");
    const std::string notYet = elsewhere.file("not-yet.txt");

    void SetUp() override { WriteFile(own, "the user's own file"); }

    // Reading own.txt would not notice a write through the link to the missing name. The listing
    // does, since such a write would create not-yet.txt.
    void ExpectTargetsUntouched()
    {
        EXPECT_EQ(ReadFile(own), "the user's own file");
        EXPECT_EQ(DirectoryEntries(elsewhere.path()), std::vector<std::string>{"own.txt"});
    }
};

TEST_P(PlantedLinks, AtTheNextRingSlotAreRefusedAndNothingIsWrittenThroughThem)
{
    const int next = GetParam();
    for (const std::string& target : {own, notYet})
    {
        SCOPED_TRACE(target);
        WriteDatabase(1);
        // Fills the slots below `next`, so that the ring's turn falls on the link: for 3, slots 1
        // and 2 are taken.
        for (int taken = 1; taken < next; ++taken)
            WriteFile(Slot(taken), "an older archive");
        // On the second pass this removes the link left by the first one; remove never follows a
        // link to its target.
        std::filesystem::remove(Slot(next));
        // One target exists and the other does not. In neither case may the link pass for a taken
        // slot, or the ring would go around it without the error expected below.
        std::filesystem::create_symlink(target, Slot(next));
        try
        {
            BackupDatabase(db);
            ADD_FAILURE() << "the ring wrote through a link at " << Slot(next);
        }
        catch (const FileError& error)
        {
            EXPECT_TRUE(error.parts().symbolicLink);
            // The error has to name the link itself, not the file it points to.
            EXPECT_EQ(error.parts().path, Slot(next));
        }
        ExpectTargetsUntouched();
    }
}

INSTANTIATE_TEST_SUITE_P(Backup, PlantedLinks, ::testing::Values(1, 2, 3));

TEST_F(BackupFixture, PlantedLinkAtThePreparedArchiveIsNeverWrittenThrough)
{
    const TempDir elsewhere;
    const std::string own = elsewhere.file("own.txt");
    WriteFile(own, "the user's own file");
    for (const std::string& target : {own, elsewhere.file("not-yet.txt")})
    {
        SCOPED_TRACE(target);
        // Without this the second pass would find version 1 already in the newest archive, and the
        // save would add nothing.
        std::filesystem::remove(Slot(1));
        const std::string content = WriteDatabase(1);
        std::filesystem::create_symlink(target, PreparedArchivePath(db));
        {
            // The object is destroyed before the checks, so they also cover its clean-up, which
            // must not reach the link's target either.
            PreparedBackup prepared(db, IdentifyFile(db.dbPath));
            prepared.Wait();
            BackupDatabase(db, &prepared);
        }
        // The save deflated the file itself instead.
        EXPECT_TRUE(IsBackupArchiveOf(Slot(1), "база.twk", content, FileMtime(db.dbPath)));
        EXPECT_EQ(ReadFile(own), "the user's own file");
        EXPECT_EQ(DirectoryEntries(elsewhere.path()), std::vector<std::string>{"own.txt"});
        // Frees the name for the next link. It is no error if the link has already gone.
        std::filesystem::remove(PreparedArchivePath(db));
    }
}

TEST(MakeSingleEntryZip, CancelledCompressionThrows)
{
    // Set before the call, so the result does not depend on timing as it would with a flag raised
    // from another thread.
    const std::atomic<bool> cancelled{true};
    EXPECT_THROW(MakeSingleEntryZip("x.twk", std::string(1 << 20, 'a'), 0, &cancelled), std::runtime_error);
}
} // namespace

namespace {
// The archives present, with their bytes: equal snapshots mean the ring was not touched.
std::map<int, std::string> RingSnapshot(const BackupFixture& f)
{
    // A missing slot has no key, so a deleted archive changes the snapshot just as a changed byte
    // does.
    std::map<int, std::string> ring;
    for (int n = 1; n <= 3; ++n)
        if (std::filesystem::exists(f.Slot(n)))
            ring[n] = ReadFile(f.Slot(n));
    return ring;
}
} // namespace

// After 1 to 4 saves the newest archive sits in each place of the ring, the last slot before the free
// one included: saving the same file again must leave every archive as it is.
TEST_F(BackupFixture, FileTheNewestArchiveHoldsIsNotArchivedAgain)
{
    for (int versions = 1; versions <= 4; ++versions)
    {
        SCOPED_TRACE(std::to_string(versions) + " versions");
        // Starting from an empty ring, the number of versions alone decides where the newest
        // archive stands: slot 1, 2, 3, then 1 again.
        for (int n = 1; n <= 3; ++n)
            std::filesystem::remove(Slot(n));
        for (int version = 1; version <= versions; ++version)
        {
            WriteDatabase(version);
            BackupDatabase(db);
        }
        const auto before = RingSnapshot(*this);
        BackupDatabase(db);
        // A skipped save must not change what the next one decides, hence the second call.
        BackupDatabase(db);
        EXPECT_EQ(RingSnapshot(*this), before);
    }
}

// One change made after the first backup, and whether the following save has to add an archive.
struct NewestArchiveCase
{
    const char* what;
    std::function<void(BackupFixture&)> change; // after version 1 was archived into wb1
    bool archived;
};

TEST_F(BackupFixture, OnlyTheSameNameAndBytesAsTheNewestArchiveSkipTheBackup)
{
    // Each case changes one thing. The first shows that the time does not count: the bytes still
    // match, so nothing is added.
    const NewestArchiveCase cases[] = {
        {"only the time changed", [](BackupFixture& f) { SetFileMtime(f.db.dbPath, 1800000000); }, false},
        {"one byte changed, same size",
         [](BackupFixture& f) {
             std::string content = ReadFile(f.db.dbPath);
             // The content ends in a run of "a", so this alters one byte and keeps the size, which
             // a comparison of sizes alone would miss.
             content.back() = 'b';
             WriteFile(f.db.dbPath, content);
         },
         true},
        {"one byte more", [](BackupFixture& f) { WriteFile(f.db.dbPath, ReadFile(f.db.dbPath) + "a"); }, true},
        {"newest archive damaged",
         [](BackupFixture& f) {
             // A byte of the entry's data, after the local header's 30 bytes, its name and its extra field.
             std::string archive = ReadFile(f.Slot(1));
             // Reads a 16-bit little-endian number. The casts keep bytes above 127 from turning
             // negative. The name база.twk takes 12 bytes in UTF-8, so its length is read from the
             // bytes 12 and 0.
             const auto field = [&](std::size_t at) {
                 return std::size_t(std::uint8_t(archive[at])) | std::size_t(std::uint8_t(archive[at + 1])) << 8;
             };
             // The local header holds the name's length at offset 26 and the extra field's at 28.
             // The sum points at the third byte of the data, and an XOR with a value other than 0
             // is certain to change it.
             archive[30 + field(26) + field(28) + 2] ^= 0x55;
             WriteFile(f.Slot(1), archive);
         },
         true},
        {"version 1 only in an older archive",
         [](BackupFixture& f) {
             // Version 1 comes back with its old time after version 2 went into slot 2. Slot 1
             // still holds these very bytes, but only the newest archive is compared, so slot 3
             // must be written.
             const std::string first = ReadFile(f.db.dbPath);
             const std::time_t firstTime = FileMtime(f.db.dbPath);
             f.WriteDatabase(2);
             BackupDatabase(f.db);
             WriteFile(f.db.dbPath, first);
             SetFileMtime(f.db.dbPath, firstTime);
         },
         true},
    };
    for (const NewestArchiveCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 3; ++n)
            std::filesystem::remove(Slot(n));
        WriteDatabase(1);
        BackupDatabase(db);
        c.change(*this);
        // Taken after the change, because the last case moves the ring on by itself, and before
        // the save that is being judged.
        const int newest = NewestBackupSlot(db.dbDir);
        const auto before = RingSnapshot(*this);
        BackupDatabase(db);
        if (c.archived)
        {
            // The slot after the newest, in a circle: 1 gives 2, 2 gives 3, and 3 gives 1.
            EXPECT_EQ(NewestBackupSlot(db.dbDir), newest % 3 + 1);
            EXPECT_TRUE(IsBackupArchiveOf(Slot(newest % 3 + 1), "база.twk", ReadFile(db.dbPath), FileMtime(db.dbPath)));
        }
        else
            EXPECT_EQ(RingSnapshot(*this), before);
    }
}

TEST_F(BackupFixture, SameBytesUnderAnotherDatabaseNameAreArchived)
{
    const std::string content = WriteDatabase(1);
    BackupDatabase(db);
    const DatabasePath copy = SplitDatabasePath(dir.file("copy.twk"));
    WriteFile(copy.dbPath, content);
    // The bytes equal those in slot 1, but the entry there is called база.twk, so this file does
    // not count as archived yet.
    BackupDatabase(copy);
    EXPECT_TRUE(IsBackupArchiveOf(Slot(2), "copy.twk", content, FileMtime(copy.dbPath)));
    EXPECT_EQ(NewestBackupSlot(db.dbDir), 2);
}

TEST_F(BackupFixture, NewestSlotIsTheOneBeforeTheFreeSlot)
{
    // Taken slots with the newest expected. {1, 3} has its gap at 2, so 1 is newest. 0 means that
    // none can be told: the ring is empty or full, or holds slot 2 alone, which saves starting
    // from an empty ring do not leave behind.
    const std::pair<std::set<int>, int> rings[] = {{{}, 0},     {{1}, 1}, {{1, 2}, 2},   {{2, 3}, 3},
                                                   {{1, 3}, 1}, {{2}, 0}, {{1, 2, 3}, 0}};
    for (const auto& [taken, newest] : rings)
    {
        for (int n = 1; n <= 3; ++n)
            if (taken.count(n))
                WriteFile(Slot(n), "archive");
            else
                std::filesystem::remove(Slot(n));
        EXPECT_EQ(NewestBackupSlot(db.dbDir), newest) << taken.size() << " taken";
    }
}
