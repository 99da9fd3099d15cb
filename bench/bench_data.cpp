/*
 * Supplies the benchmarks with their run plan, inputs and keys. Stores and body texts are cached
 * per section count in function-local maps and stay for the rest of the run. The first request for
 * a count does the costly generation, so a benchmark should make it outside its timed loop.
 */
#include "bench_data.h"

#include "core/legacy_form.h"
#include "core/protected_form.h"
#include "core/text_layout.h"
#include "store_generator.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <system_error>

void BenchPlan::Apply(benchmark::internal::Benchmark* bench, std::int64_t fullIterations) const
{
    for (const std::int64_t count : sectionCounts)
        bench->Arg(count);
    bench->Unit(benchmark::kMillisecond);
    // A quick run wins over `fullIterations`; with neither, the library chooses the iteration
    // count itself.
    if (quick)
        bench->Iterations(1);
    else if (fullIterations > 0)
        bench->Iterations(fullIterations);
}

std::size_t SectionCount(const benchmark::State& state)
{
    return static_cast<std::size_t>(state.range(0));
}

const tkarts& Store(std::size_t sectionCount)
{
    static std::map<std::size_t, tkarts> stores;
    auto found = stores.find(sectionCount);
    if (found == stores.end())
        found = stores.emplace(sectionCount, GenerateStore(sectionCount)).first;
    // std::map never moves its elements, so references handed out earlier stay valid when another
    // count is added.
    return found->second;
}

const std::string& BodyText(std::size_t sectionCount)
{
    static std::map<std::size_t, std::string> texts;
    auto found = texts.find(sectionCount);
    if (found == texts.end())
        found = texts.emplace(sectionCount, JoinLines(StoreToLines(Store(sectionCount)))).first;
    return found->second;
}

const cipherKey& BenchKey()
{
    static const cipherKey key = DeriveCipherKey(kBenchPassword);
    return key;
}

const DatabaseKey& BenchProtectedKey()
{
    static const DatabaseKey key{NewProtectedKey(kBenchPassword)};
    return key;
}

void StartLikeAFreshRun(benchmark::State& state)
{
    state.PauseTiming();
    ::malloc_trim(0);
    state.ResumeTiming();
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // 2 s and 500 000 000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

tkarts& ReadStores::Next(benchmark::State& state)
{
    // A deque growing at its end leaves its elements in place, so stores returned by earlier calls
    // stay valid.
    tkarts& store = stores_.emplace_back();
    StartLikeAFreshRun(state);
    return store;
}
