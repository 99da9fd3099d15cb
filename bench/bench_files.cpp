// Whole opens and saves of a database file in a temporary directory, as the password dialog
// and the exit work do them. The file is in the page cache after the first read.
#include "bench_data.h"

#include "core/backup.h"
#include "core/header_lines.h"
#include "core/protected_form.h"
#include "core/save.h"

#include <sys/stat.h>

namespace {
std::int64_t FileSize(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

// The program's open of a file in the form of `fileKey`: key derivation, reading, deciphering or opening
// the seal, the header check, the digest of the opened body (kept to tell an unchanged store at exit),
// then the body into the store.
void OpenFileOfKey(benchmark::State& state, const DatabaseKey& fileKey)
{
    TempDir dir;
    const DatabasePath db = dir.Database();
    SaveDatabase(Store(SectionCount(state)), db, fileKey);
    ReadStores stores;
    for (auto _ : state)
    {
        tkarts& karts = stores.Next(state);
        DatabaseKey key;
        PlainBody body;
        bool modified = false;
        if (OpenDatabaseFile(kBenchPassword, db.dbPath, key, body, modified) != OpenResult::Accepted)
        {
            state.SkipWithError("the database file did not open with its password");
            break;
        }
        DiskState disk;
        RememberOpenedFile(disk, db.dbPath, body.text());
        TextToStore(body.text(), karts);
        body.Wipe();
    }
    state.SetBytesProcessed(state.iterations() * FileSize(db.dbPath));
}

void Open(benchmark::State& state)
{
    OpenFileOfKey(state, BenchKey());
}

void OpenProtected(benchmark::State& state)
{
    OpenFileOfKey(state, BenchProtectedKey());
}

// Argon2id alone, the fixed part of opening a protected file whatever its size.
void ProtectedKeyDerivation(benchmark::State& state)
{
    const ProtectedKey& key = BenchProtectedKey().protectedKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(DeriveProtectedKey(kBenchPassword, key.salt, key.opsLimit, key.memLimitKiB));
}

// The exit work as the program does it: the previous file goes into the archive ring, deflated by the
// worker the open started, which has had the whole session to finish.
void Save(benchmark::State& state)
{
    TempDir dir;
    const DatabasePath db = dir.Database();
    const tkarts& karts = Store(SectionCount(state));
    SaveDatabase(karts, db, BenchKey());
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        state.PauseTiming();
        DiskState disk;
        disk.opened = IdentifyFile(db.dbPath);
        disk.preparedArchive = std::make_shared<PreparedBackup>(db, disk.opened);
        disk.preparedArchive->Wait();
        state.ResumeTiming();
        SaveDatabase(karts, db, BenchKey(), disk, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(db.dbPath));
}

// The exit work when the archive could not be prepared (the file changed on disk meanwhile): the save
// deflates the previous file itself.
void SaveUnprepared(benchmark::State& state)
{
    TempDir dir;
    const DatabasePath db = dir.Database();
    const tkarts& karts = Store(SectionCount(state));
    SaveDatabase(karts, db, BenchKey());
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        SaveDatabase(karts, db, BenchKey());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(db.dbPath));
}

// The same without the archive: text layout, header, cipher and the atomic write.
void SaveWithoutBackup(benchmark::State& state)
{
    TempDir dir;
    const DatabasePath db = dir.Database();
    const tkarts& karts = Store(SectionCount(state));
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        tlines lines = StoreToLines(karts);
        AddHeaderLines(lines);
        WriteDatabaseText(db.dbPath, lines, BenchKey());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(db.dbPath));
}

// The archive step alone: reading the previous file and deflating it into the next slot.
void Backup(benchmark::State& state)
{
    TempDir dir;
    const DatabasePath db = dir.Database();
    SaveDatabase(Store(SectionCount(state)), db, BenchKey());
    for (auto _ : state)
        BackupDatabase(db);
    state.SetBytesProcessed(state.iterations() * FileSize(db.dbPath));
}
} // namespace

void RegisterFileBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("open", Open));
    // About half a second each: a few iterations are enough and keep the run short.
    plan.Apply(benchmark::RegisterBenchmark("open_protected", OpenProtected), 5);
    plan.Apply(benchmark::RegisterBenchmark("protected_key_derivation", ProtectedKeyDerivation), 5);
    plan.Apply(benchmark::RegisterBenchmark("save", Save));
    plan.Apply(benchmark::RegisterBenchmark("save_unprepared", SaveUnprepared));
    plan.Apply(benchmark::RegisterBenchmark("save_without_backup", SaveWithoutBackup));
    plan.Apply(benchmark::RegisterBenchmark("backup", Backup));
}
