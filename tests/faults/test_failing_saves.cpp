// Saves that fail at each step of the save sequence, made to fail by the system itself (a file size
// limit, a path over the system's length limit, a directory where a file must go), so they fail the
// same way for root. Each must report the system's reason and leave the previous file byte for byte.
#include "core/backup.h"
#include "core/files.h"
#include "core/legacy_form.h"
#include "core/save.h"
#include "core/single_entry_zip.h"
#include "database_reading.h"
#include "directory_snapshot.h"
#include "support.h"
#include "zip_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {
const cipherKey& Key()
{
    static const cipherKey key = DeriveCipherKey("fault test");
    return key;
}

// Repetitive texts, so the backup archive of a database is much smaller than the database.
tkarts MakeStore(int sections)
{
    tkarts karts;
    for (int s = 0; s < sections; ++s)
    {
        const int id = AddSection(karts, s == 0 ? 0 : 1);
        RenameSection(karts, id, "section " + std::to_string(id));
        ResizeFields(karts, id, 4);
        for (int k = 0; k < 4; ++k)
            SetFieldText(karts, id, k, "field", std::string(40, static_cast<char>('a' + k)));
        SetSectionNotes(karts, id, "notes\r\nmore notes\r\n");
    }
    return karts;
}

// A directory whose own path is exactly `length` bytes long, made of nested folders under `base`.
std::string DirectoryOfLength(const std::string& base, std::size_t length)
{
    std::string path = base;
    while (path.size() < length)
    {
        // Steps of 101 bytes, then one that ends exactly at `length`.
        const std::size_t remaining = length - path.size();
        path += '/';
        path.append(remaining > 201 ? 100 : remaining - 1, 'd');
        std::filesystem::create_directory(path);
    }
    return path;
}

struct Place
{
    DatabasePath db;
    std::string settingsDir; // the executable's directory, with its separator
};

struct FailingSave
{
    const char* name;
    // Builds the scene under a fresh directory and gives the paths to save to.
    std::function<Place(const TempDir&)> arrange;
    off_t fileSizeLimit;
    bool savesSettings; // WriteSettings instead of SaveDatabase
    int error;
    const char* messagePart;     // which file failed
    bool failedFileExisted;      // then the message also says that it was kept
    bool leavesBackupOfPrevious; // the backup went through before the write failed
};

Place PreviousDatabaseIn(const std::string& directory, const std::string& name = "db.twk")
{
    Place place{SplitDatabasePath(directory + "/" + name), directory + "/"};
    SaveDatabase(MakeStore(20), place.db, Key());
    return place;
}

constexpr off_t kNoLimit = 1LL << 40;

// Path lengths count the terminating zero byte against PATH_MAX: the database's temporary file
// ("/d.partial-XXXXXX", 17 bytes) still fits, the archive's ("/wb1.zip.partial-XXXXXX", 23) does not.
Place DirectoryJustTooLongForTheArchive(const TempDir& temp)
{
    return PreviousDatabaseIn(DirectoryOfLength(temp.path(), PATH_MAX - 20), "d");
}

// The archive of the previous database fits; the new database is far larger.
off_t JustAboveTheArchive(const Place& place)
{
    const std::string previous = ReadFile(place.db.dbPath);
    return static_cast<off_t>(MakeSingleEntryZip(place.db.dbName, previous, FileMtime(place.db.dbPath)).size() + 64);
}

const FailingSave kFailingSaves[] = {
    {"ArchiveCannotBeCreated", DirectoryJustTooLongForTheArchive, kNoLimit, false, ENAMETOOLONG,
     "Cannot create a temporary file for backup archive", false, false},
    {"ArchiveWriteHitsFileSizeLimit", [](const TempDir& temp) { return PreviousDatabaseIn(temp.path()); }, 100, false,
     EFBIG, "Cannot write backup archive", false, false},
    {"DatabaseWriteHitsFileSizeLimit", [](const TempDir& temp) { return PreviousDatabaseIn(temp.path()); }, -1, false,
     EFBIG, "Cannot write database file", true, true},
    {"DatabaseNameIsADirectory",
     [](const TempDir& temp) {
         std::filesystem::create_directory(temp.file("db.twk"));
         return Place{SplitDatabasePath(temp.file("db.twk")), temp.dir()};
     },
     kNoLimit, false, EISDIR, "Cannot write database file", true, false},
    {"SettingsWriteHitsFileSizeLimit",
     [](const TempDir& temp) {
         Place place{SplitDatabasePath(temp.file(std::string(100, 'n'))), temp.dir()};
         WriteSettings(place.settingsDir, SplitDatabasePath("/old/db.twk"), kDefaultSizes);
         return place;
     },
     60, true, EFBIG, "Cannot write settings file", true, false},
    {"SettingsNameIsADirectory",
     [](const TempDir& temp) {
         std::filesystem::create_directory(temp.file(kSettingsFileName));
         return Place{SplitDatabasePath(temp.file("db.twk")), temp.dir()};
     },
     kNoLimit, true, EISDIR, "Cannot write settings file", true, false},
};

class FailingSaves : public ::testing::TestWithParam<FailingSave>
{
};

TEST_P(FailingSaves, ReportTheSystemReasonAndKeepThePreviousFile)
{
    const FailingSave& failure = GetParam();
    const TempDir temp;
    const Place place = failure.arrange(temp);
    const std::string watched = failure.savesSettings ? place.settingsDir : place.db.dbDir;
    const DirectorySnapshot before = TakeSnapshot(watched);
    const bool hadDatabase = IsRegularFile(place.db.dbPath);
    const std::string previous = hadDatabase ? ReadFile(place.db.dbPath) : std::string();
    const off_t limit = failure.fileSizeLimit >= 0 ? failure.fileSizeLimit : JustAboveTheArchive(place);

    const tkarts bigger = MakeStore(200);
    const ChildOutcome outcome = RunWithFileSizeLimit(
        [&] {
            if (failure.savesSettings)
                WriteSettings(place.settingsDir, place.db, {1, 2, 3, 4, 5});
            else
                SaveDatabase(bigger, place.db, Key());
        },
        limit);

    ASSERT_TRUE(outcome.threw) << "the save went through";
    EXPECT_EQ(outcome.errorCode, failure.error) << outcome.message;
    EXPECT_NE(outcome.message.find(failure.messagePart), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(std::strerror(failure.error)), std::string::npos) << outcome.message;
    if (failure.failedFileExisted)
    {
        EXPECT_NE(outcome.message.find("(the previous file was kept)"), std::string::npos) << outcome.message;
    }

    DirectorySnapshot after = TakeSnapshot(watched);
    if (failure.leavesBackupOfPrevious)
    {
        ASSERT_EQ(after.count("wb1.zip"), 1u) << "the backup before the failed write is missing";
        EXPECT_TRUE(
            IsBackupArchiveOf(place.db.dbDir + "wb1.zip", place.db.dbName, previous, FileMtime(place.db.dbPath)));
        after.erase("wb1.zip");
    }
    EXPECT_EQ(after, before) << "files changed, appeared or were left behind";
    if (hadDatabase)
    {
        const OpenedLines opened = OpenDatabaseLines("fault test", place.db.dbPath);
        ASSERT_EQ(opened.result, OpenResult::Accepted);
        tkarts reopened;
        LinesToStore(opened.lines, reopened);
        EXPECT_EQ(reopened, MakeStore(20));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingSaves, ::testing::ValuesIn(kFailingSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// A name near the file system's 255-byte limit leaves no room for a temporary suffix; the save must
// still work, and twice, so the second one replaces the first.
TEST(LongDatabaseName, IsSavedAndReplaced)
{
    const TempDir temp;
    const DatabasePath db = SplitDatabasePath(temp.file(std::string(255, 'n')));
    SaveDatabase(MakeStore(1), db, Key());
    SaveDatabase(MakeStore(2), db, Key());
    const OpenedLines opened = OpenDatabaseLines("fault test", db.dbPath);
    ASSERT_EQ(opened.result, OpenResult::Accepted);
    tkarts reopened;
    LinesToStore(opened.lines, reopened);
    EXPECT_EQ(reopened, MakeStore(2));
    EXPECT_EQ(DirectoryEntries(temp.path()), (std::vector<std::string>{std::string(255, 'n'), "wb1.zip"}));
}
} // namespace
