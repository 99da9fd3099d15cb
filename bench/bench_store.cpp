// Deleting a section renumbers every later one; the store is copied outside the timed region.
#include "bench_data.h"

#include <chrono>

namespace {
// The first leaf at or after `from`, so the deletion keeps the store sound.
std::int32_t LeafAtOrAfter(const tkarts& karts, std::size_t from)
{
    // Indexed by id, which is a section's position plus one, hence the extra slot. Slot 0 collects
    // the parent value 0 of the top-level sections.
    std::vector<bool> hasChild(karts.size() + 1, false);
    for (const auto& section : karts)
        hasChild[static_cast<std::size_t>(section.parent)] = true;
    // Half of a one-section store is 0, and 0 is no section's id, so the search starts at 1 at the
    // earliest.
    for (std::size_t id = std::max<std::size_t>(from, 1); id <= karts.size(); ++id)
        if (!hasChild[id])
            return static_cast<std::int32_t>(id);
    return static_cast<std::int32_t>(karts.size());
}

void Delete(benchmark::State& state, std::size_t (*where)(std::size_t count))
{
    const tkarts& original = Store(SectionCount(state));
    // Found once on the untouched store: each round deletes the same id from a fresh copy, so the
    // rounds are comparable.
    const std::int32_t id = LeafAtOrAfter(original, where(original.size()));
    for (auto _ : state)
    {
        tkarts karts = original;
        const auto start = std::chrono::steady_clock::now();
        DeleteSection(karts, id);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        // A leaf takes no other section with it, so the size must drop by exactly one.
        if (karts.size() + 1 != original.size())
            state.SkipWithError("DeleteSection removed nothing");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(original.size()));
    state.counters["id"] = id;
}

std::size_t First(std::size_t)
{
    return 1;
}

std::size_t Middle(std::size_t count)
{
    // With 10000 sections this gives 5000; LeafAtOrAfter then moves on to the next id without
    // children.
    return count / 2;
}
} // namespace

void RegisterStoreBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("delete_first", Delete, First)->UseManualTime(), 20);
    plan.Apply(benchmark::RegisterBenchmark("delete_middle", Delete, Middle)->UseManualTime(), 20);
}
