// The main window's work on a large store: rebuilding the tree, and loading a long card into the
// grid. Each step includes the events it posts (layout, painting), which the user waits for too.
#include "bench_data.h"
#include "offscreen_program.h"
#include "store_generator.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QTreeWidget>

namespace {
constexpr std::size_t kCardFields = 100;

void Rebuild(benchmark::State& state)
{
    const std::size_t count = SectionCount(state);
    OffscreenProgram program(Store(count));
    for (auto _ : state)
    {
        program.form().RebuildTree();
        QCoreApplication::processEvents();
    }
    if (program.NodeCount() != static_cast<int>(count))
        state.SkipWithError("RebuildTree did not give every section of a sound store a node");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// The first top-level section at or after `from`: its node is visible without expanding anything.
std::int32_t TopLevelAtOrAfter(const tkarts& karts, std::size_t from)
{
    for (std::size_t p = from; p < karts.size(); ++p)
        if (karts[p].parent == 0)
            return karts[p].id;
    return 1;
}

// Selecting a node loads its card; two long cards take turns so every selection is a change.
void Card(benchmark::State& state)
{
    tkarts karts = Store(SectionCount(state));
    const std::int32_t ids[2] = {TopLevelAtOrAfter(karts, karts.size() / 3),
                                 TopLevelAtOrAfter(karts, 2 * karts.size() / 3)};
    for (std::size_t k = 0; k < 2; ++k)
        karts[static_cast<std::size_t>(ids[k]) - 1].fields = GenerateCard(kCardFields, k + 1);

    OffscreenProgram program(karts);
    QTreeWidgetItem* nodes[2] = {program.NodeOf(ids[0]), program.NodeOf(ids[1])};
    if (!nodes[0] || !nodes[1] || nodes[0] == nodes[1])
    {
        state.SkipWithError("the tree has no nodes for the two long cards");
        return;
    }
    std::size_t turn = 0;
    for (auto _ : state)
    {
        program.tree()->setCurrentItem(nodes[turn]);
        QCoreApplication::processEvents();
        turn ^= 1;
    }
    if (program.grid()->rowCount() != static_cast<int>(kCardFields))
        state.SkipWithError("selecting a node did not load its card into the grid");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCardFields));
}
} // namespace

void RegisterFormBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("rebuild", Rebuild));
    plan.Apply(benchmark::RegisterBenchmark("card", Card));
}
