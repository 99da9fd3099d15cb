// The command-line tool's JSON form: import reads a store from its text, export writes the text.
#include "bench_data.h"

#include "cli/store_json.h"

#include <map>

namespace {
// The exported text of the generated store, made once per count.
const std::string& JsonText(std::size_t sectionCount)
{
    static std::map<std::size_t, std::string> texts;
    auto found = texts.find(sectionCount);
    // The first call for a count runs a whole export here, so Import() and Export() call this
    // outside their timed loops.
    if (found == texts.end())
        found = texts.emplace(sectionCount, StoreToJson(Store(sectionCount)).text).first;
    return found->second;
}

void ReportJsonSize(benchmark::State& state, const std::string& text)
{
    // The total covers all iterations: 10 of them over a 2 000-byte text count as 20 000 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["json_bytes"] = static_cast<double>(text.size());
}

void Import(benchmark::State& state)
{
    const std::string& text = JsonText(SectionCount(state));
    ReadStores stores;
    // Stays null when the loop body never runs, and the comparison below is then skipped.
    const tkarts* read = nullptr;
    for (auto _ : state)
    {
        tkarts& karts = stores.Next(state);
        karts = StoreFromJson(text);
        read = &karts;
        benchmark::DoNotOptimize(karts.data());
    }
    // Only the last store read is compared, after the timed loop; `stores` still owns it, so the
    // pointer is valid.
    if (read && *read != Store(SectionCount(state)))
        state.SkipWithError("the imported store differs from the exported one");
    ReportJsonSize(state, text);
}

void Export(benchmark::State& state)
{
    const tkarts& karts = Store(SectionCount(state));
    for (auto _ : state)
    {
        StartLikeAFreshRun(state);
        // Declared inside the loop, so freeing the text counts towards the measured time as well.
        const StoreJsonText json = StoreToJson(karts);
        benchmark::DoNotOptimize(json.text.data());
    }
    // The texts made in the loop are gone by now, so the size comes from the cached one.
    ReportJsonSize(state, JsonText(SectionCount(state)));
}
} // namespace

void RegisterJsonBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("store_from_json", Import));
    plan.Apply(benchmark::RegisterBenchmark("store_to_json", Export));
}
