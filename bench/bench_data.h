#pragma once

#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/md5.h"
#include "core/settings.h"
#include "core/store.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Which section counts every benchmark runs with; a quick run takes one small count and one iteration.
struct BenchPlan
{
    std::vector<std::int64_t> sectionCounts;
    bool quick = false;

    // `fullIterations` fixes the iteration count of a full run where each iteration needs costly set-up.
    void Apply(benchmark::internal::Benchmark* bench, std::int64_t fullIterations = 0) const;
};

inline constexpr const char* kBenchPassword = "пароль-Bench-1";

// The section count a benchmark was registered with.
std::size_t SectionCount(const benchmark::State& state);

// Generated once per count and shared by every benchmark of the run.
const tkarts& Store(std::size_t sectionCount);
// The body text of that store, as the open path finds it after reading and the save path makes it.
const std::string& BodyText(std::size_t sectionCount);
const cipherKey& BenchKey();
// A protected key of the bench password with the limits a new protected database gets, derived once.
const DatabaseKey& BenchProtectedKey();

// Hands freed memory back to the system, with the timer paused. The program opens and saves once per
// run; called first in each repetition, it makes the repetition start like that single run instead of
// paying for what the one before freed.
void StartLikeAFreshRun(benchmark::State& state);

// The stores a benchmark reads, one per repetition, all kept until the benchmark ends. The program reads
// its store once, into a heap that has freed nothing large. A store freed before the next read would
// leave a million free blocks in the middle of the heap, and that read would pay for reusing them.
class ReadStores
{
public:
    // A new empty store to read into; called first in each repetition, like StartLikeAFreshRun.
    tkarts& Next(benchmark::State& state);

private:
    std::deque<tkarts> stores_;
};

// The CPU time the calling thread has used: for the window thread's share of work handed to a worker.
double ThreadCpuSeconds();

void RegisterCipherBenchmarks(const BenchPlan& plan);
void RegisterTextBenchmarks(const BenchPlan& plan);
void RegisterFileBenchmarks(const BenchPlan& plan);
void RegisterStoreBenchmarks(const BenchPlan& plan);
void RegisterFormBenchmarks(const BenchPlan& plan);
void RegisterFindBenchmarks(const BenchPlan& plan);
void RegisterRecoveryBenchmarks(const BenchPlan& plan);
void RegisterJsonBenchmarks(const BenchPlan& plan);
void RegisterMergeBenchmarks(const BenchPlan& plan);
