// The main window's work on a large store: rebuilding the tree, and loading a long card into the
// grid. Each step includes the events it posts (layout, painting), which the user waits for too.
#include "bench_data.h"
#include "offscreen_program.h"
#include "store_generator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QThread>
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
// The ways the user gets from one end of the tree to the other.
enum class Move
{
    EndKey,    // Home or End in the tree
    ScrollTo,  // the view brought to a far node (as the scroll bar's end or a wheel does)
    TypeAhead, // the start of a far node's name typed into the tree
};

// The last node of the fully expanded tree, shown at its very bottom.
QTreeWidgetItem* LastShownNode(QTreeWidget* tree)
{
    QTreeWidgetItem* node = tree->topLevelItem(tree->topLevelItemCount() - 1);
    while (node && node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

void MoveTo(QTreeWidget* tree, QTreeWidgetItem* target, bool toEnd, Move move)
{
    switch (move)
    {
    case Move::EndKey: {
        QKeyEvent key(QEvent::KeyPress, toEnd ? Qt::Key_End : Qt::Key_Home, Qt::NoModifier);
        QCoreApplication::sendEvent(tree, &key);
        break;
    }
    case Move::ScrollTo:
        tree->scrollToItem(target);
        break;
    case Move::TypeAhead:
        tree->keyboardSearch(target->text(0));
        break;
    }
}

bool Arrived(QTreeWidget* tree, QTreeWidgetItem* target, Move move)
{
    if (move == Move::ScrollTo)
        return tree->viewport()->rect().contains(tree->visualItemRect(target));
    return tree->currentItem() == target;
}

// Jumps between the two ends of the fully expanded tree; each jump includes the card it loads and the
// repaint, which the user waits for too.
void Navigate(benchmark::State& state, Move move)
{
    OffscreenProgram program(Store(SectionCount(state)));
    QTreeWidget* tree = program.tree();
    tree->expandAll();
    QTreeWidgetItem* ends[2] = {tree->topLevelItem(0), LastShownNode(tree)};
    // Labels no other node starts with, so a typed search has a single answer.
    ends[0]->setText(0, QStringLiteral("Ааа первый"));
    ends[1]->setText(0, QStringLiteral("Яяя последний"));
    tree->setCurrentItem(ends[0]);
    QCoreApplication::processEvents();
    // Every typed search is a new one: the letters of the one before are not taken as its start.
    QApplication::setKeyboardInputInterval(0);
    bool toEnd = true;
    for (auto _ : state)
    {
        MoveTo(tree, ends[toEnd ? 1 : 0], toEnd, move);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!Arrived(tree, ends[toEnd ? 1 : 0], move))
        {
            state.SkipWithError("the move did not reach the other end of the tree");
            break;
        }
        toEnd = !toEnd;
        // The user opens and closes nodes between jumps: the rows below the first are laid out anew.
        tree->collapseItem(ends[0]);
        tree->expandItem(ends[0]);
        QThread::msleep(2);
        state.ResumeTiming();
    }
    state.counters["nodes"] = program.NodeCount();
}
} // namespace

void RegisterFormBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("rebuild", Rebuild));
    plan.Apply(benchmark::RegisterBenchmark("card", Card));
    // A few iterations: before uniform row heights, each jump took seconds at 100 000 sections.
    plan.Apply(benchmark::RegisterBenchmark("navigate_end_key", Navigate, Move::EndKey), 6);
    plan.Apply(benchmark::RegisterBenchmark("navigate_scroll", Navigate, Move::ScrollTo), 6);
    plan.Apply(benchmark::RegisterBenchmark("navigate_type_ahead", Navigate, Move::TypeAhead), 6);
}
