/*
 * Checks the date text that ConflictDate gives for a copy: taken from the file name when that
 * holds a valid date, otherwise from the modification time in local time. The tests fix TZ
 * wherever a modification time is turned into text, so the results do not depend on the machine's
 * zone.
 */
#include "core/conflict_date.h"

#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {
// 2026-12-16 10:00 UTC, which is 15:30 in the zone below: a date taken in UTC instead of local time shows.
constexpr std::time_t kModified = 1797415200;
constexpr const char* kModifiedDate = "2026-12-16 15:30";

struct ConflictDateCase
{
    const char* label;
    const char* name; // may hold a folder, made before the file
    // Null means the name gives no usable date and the modification time is expected instead.
    const char* date;
};

class ConflictDates : public ::testing::TestWithParam<ConflictDateCase>
{
protected:
    // Runs once before the first case. In a POSIX TZ value the sign counts west of Greenwich, so
    // TST-5:30 is five and a half hours ahead of UTC.
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "TST-5:30", 1);
        ::tzset();
    }
};

TEST_P(ConflictDates, ComeFromTheNameElseFromTheModificationTime)
{
    const TempDir dir;
    const std::string path = dir.file(GetParam().name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, "copy");
    SetFileMtime(path, kModified - 86400 * 400); // far from every date a name gives
    // 400 days before 2026-12-16 is 2025-11-11, and the time of day stays 15:30.
    const std::string expected = GetParam().date ? GetParam().date : "2025-11-11 15:30";
    EXPECT_EQ(ConflictDate(path), expected);
}

// A name with a time yields minutes without seconds, 153012 becoming 15:30; a name without one
// yields the date alone. Month 13 or hour 25 rejects the name's date as a whole.
INSTANTIATE_TEST_SUITE_P(
    Names, ConflictDates,
    ::testing::Values(
        ConflictDateCase{"SyncConflict", "my.sync-conflict-20261216-153012-ABCDEFG.twk", "2026-12-16 15:30"},
        ConflictDateCase{"ConflictedCopy", "my (conflicted copy 2026-12-16 153012).twk", "2026-12-16 15:30"},
        ConflictDateCase{"UsersConflictedCopy", "my (Ann's conflicted copy 2026-12-16).twk", "2026-12-16"},
        ConflictDateCase{"CyrillicUser", "my (Анна's conflicted copy 2027-01-02).twk", "2027-01-02"},
        ConflictDateCase{"PlainName", "my copy.twk", nullptr},
        ConflictDateCase{"NoSuchMonth", "my.sync-conflict-20261316-153012-ABCDEFG.twk", nullptr},
        ConflictDateCase{"NoSuchHour", "my (conflicted copy 2026-12-16 253012).twk", nullptr},
        ConflictDateCase{"PatternInTheFolderOnly", "x (conflicted copy 2026-01-01 101010)/my.twk", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ConflictDate, FallsBackToTheModificationTimeInLocalTime)
{
    ::setenv("TZ", "TST-5:30", 1);
    ::tzset();
    const TempDir dir;
    const std::string path = dir.file("my.twk");
    WriteFile(path, "copy");
    SetFileMtime(path, kModified);
    EXPECT_EQ(ConflictDate(path), kModifiedDate);
}

TEST(ConflictDate, AMissingCopyWithoutADateInItsNameIsAnError)
{
    const TempDir dir;
    EXPECT_THROW(ConflictDate(dir.file("gone.twk")), std::system_error);
    // The date in the name is enough here, so the absent file is no error.
    EXPECT_EQ(ConflictDate(dir.file("gone.sync-conflict-20261216-153012-ABCDEFG.twk")), "2026-12-16 15:30");
}
} // namespace
