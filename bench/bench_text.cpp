// The text layout between the file's bytes and the store: what opening does after reading,
// and what saving does before writing.
#include "bench_data.h"

#include "core/text_layout.h"

namespace {
void OpenPath(benchmark::State& state)
{
    const std::string& text = BodyText(SectionCount(state));
    ReadStores stores;
    for (auto _ : state)
    {
        tkarts& karts = stores.Next(state);
        TextToStore(text, karts);
        benchmark::DoNotOptimize(karts.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void SavePath(benchmark::State& state)
{
    const tkarts& karts = Store(SectionCount(state));
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        const std::string text = JoinLines(StoreToLines(karts));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
} // namespace

void RegisterTextBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("open_path", OpenPath));
    plan.Apply(benchmark::RegisterBenchmark("save_path", SavePath));
}
