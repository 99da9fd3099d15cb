// Whole opens and saves of a database file in a temporary directory, as the password dialog
// and the exit work do them. The file is in the page cache after the first read.
#include "bench_data.h"

#include "backup.h"
#include "save.h"

#include <sys/stat.h>

namespace {
std::int64_t FileSize(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

void Open(benchmark::State& state)
{
    TempDir dir;
    const DatabasePath db = dir.Database();
    SaveDatabase(Store(SectionCount(state)), db, BenchKey());
    tkarts karts;
    for (auto _ : state)
    {
        StartLikeAFreshRun(state, &karts);
        cipherKey key{};
        tlines lines;
        bool modified = false;
        if (OpenDatabaseFile(kBenchPassword, db.dbPath, key, lines, modified) != OpenResult::Accepted)
        {
            state.SkipWithError("the database file did not open with its password");
            break;
        }
        LinesToStore(std::move(lines), karts);
        lines = tlines();
    }
    state.SetBytesProcessed(state.iterations() * FileSize(db.dbPath));
}

// The exit work, with the previous file deflated into the archive ring.
void Save(benchmark::State& state)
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
    plan.Apply(benchmark::RegisterBenchmark("save", Save));
    plan.Apply(benchmark::RegisterBenchmark("save_without_backup", SaveWithoutBackup));
    plan.Apply(benchmark::RegisterBenchmark("backup", Backup));
}
