// Merging two copies of a large store that were edited apart on two devices, against the copy both
// started from. Judged against the open of a store of the same size.
//
// The benchmark registers itself at both section counts: the runner's plan (quick runs, --sections)
// is handed only to the benchmarks its main registers.
#include "bench_data.h"
#include "core/merge.h"
#include "store_generator.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
struct EditedCopies
{
    tkarts ours;
    tkarts theirs;
};

// A copy after some weeks of use: a value changed in one section of a hundred, one section in two
// hundred added with a card, one in a thousand deleted (leaves, highest id first, so the others keep
// their ids). Both copies draw from the same sections, so some changes meet and conflict.
tkarts EditedCopy(const tkarts& base, std::uint64_t seed)
{
    tkarts copy = base;
    std::mt19937_64 dice(seed);
    const std::size_t count = base.size();
    auto anyId = [&] { return static_cast<std::int32_t>(dice() % count) + 1; };
    for (std::size_t k = 0; k < count / 100; ++k)
    {
        const std::int32_t id = anyId();
        tzapkart& field = copy[static_cast<std::size_t>(id) - 1].fields.front();
        SetFieldText(copy, id, 0, field.name, field.value + " " + std::to_string(seed));
    }
    for (std::size_t k = 0; k < count / 200; ++k)
    {
        const std::int32_t id = AddSection(copy, anyId());
        copy.back().fields = GenerateCard(4, seed + k);
        RenameSection(copy, id, "added " + std::to_string(seed) + " " + std::to_string(k));
    }
    std::vector<bool> hasChild(copy.size() + 1, false);
    for (const tkart& section : copy)
        hasChild[static_cast<std::size_t>(section.parent)] = true;
    std::vector<std::int32_t> leaves;
    for (std::size_t k = 0; k < count / 1000; ++k)
        if (const std::int32_t id = anyId(); !hasChild[static_cast<std::size_t>(id)])
            leaves.push_back(id);
    std::sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
    for (auto leaf = leaves.rbegin(); leaf != leaves.rend(); ++leaf)
        DeleteSection(copy, *leaf);
    return copy;
}

const EditedCopies& Copies(std::size_t sectionCount)
{
    static std::map<std::size_t, EditedCopies> copies;
    auto found = copies.find(sectionCount);
    if (found == copies.end())
    {
        const tkarts& base = Store(sectionCount);
        found = copies.emplace(sectionCount, EditedCopies{EditedCopy(base, 1), EditedCopy(base, 2)}).first;
    }
    return found->second;
}

void MergeEditedCopies(benchmark::State& state)
{
    const tkarts& base = Store(SectionCount(state));
    const EditedCopies& copies = Copies(SectionCount(state));
    const MergeOptions options{"2026-12-20 10:15"};
    MergeReport report;
    // Kept like the opened stores, so each merge builds its result in a heap that has freed nothing large.
    ReadStores results;
    for (auto _ : state)
    {
        tkarts& merged = results.Next(state);
        merged = Merge(base, copies.ours, copies.theirs, options, &report);
        // Each copy's additions and deletions taken once; sections kept over a deletion only add to it.
        if (merged.size() + base.size() < copies.ours.size() + copies.theirs.size())
            state.SkipWithError("the merged store holds fewer sections than both copies' changes give");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(base.size()));
    state.counters["from theirs"] = static_cast<double>(report.sectionsAdded + report.sectionsUpdated);
    state.counters["conflicts"] = static_cast<double>(report.Conflicts());
}
} // namespace

void RegisterMergeBenchmarks(const BenchPlan& plan)
{
    // Few iterations: each keeps a merged store of the full size.
    plan.Apply(benchmark::RegisterBenchmark("merge", MergeEditedCopies), 3);
}
