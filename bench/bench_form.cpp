// The main window's work on a large store: rebuilding the tree, and loading a long card into the
// grid. Each step includes the events it posts (layout, painting), which the user waits for too.
#include "bench_data.h"
#include "offscreen_program.h"
#include "store_generator.h"
#include "ui/section_tree_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QThread>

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
    const QModelIndex nodes[2] = {program.NodeOf(ids[0]), program.NodeOf(ids[1])};
    if (!nodes[0].isValid() || !nodes[1].isValid() || nodes[0] == nodes[1])
    {
        state.SkipWithError("the tree has no nodes for the two long cards");
        return;
    }
    std::size_t turn = 0;
    for (auto _ : state)
    {
        program.tree()->setCurrentIndex(nodes[turn]);
        QCoreApplication::processEvents();
        turn ^= 1;
    }
    if (program.grid()->model()->rowCount() != static_cast<int>(kCardFields))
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
QModelIndex LastShownNode(const QAbstractItemModel* model)
{
    QModelIndex node = model->index(model->rowCount() - 1, 0);
    while (model->rowCount(node) > 0)
        node = model->index(model->rowCount(node) - 1, 0, node);
    return node;
}

void MoveTo(SectionTreeView* tree, const QModelIndex& target, bool toEnd, Move move)
{
    switch (move)
    {
    case Move::EndKey: {
        QKeyEvent key(QEvent::KeyPress, toEnd ? Qt::Key_End : Qt::Key_Home, Qt::NoModifier);
        QCoreApplication::sendEvent(tree, &key);
        break;
    }
    case Move::ScrollTo:
        tree->scrollTo(target);
        break;
    case Move::TypeAhead:
        tree->keyboardSearch(target.data().toString());
        break;
    }
}

bool Arrived(const SectionTreeView* tree, const QModelIndex& target, Move move)
{
    if (move == Move::ScrollTo)
        return tree->viewport()->rect().contains(tree->visualRect(target));
    return tree->currentIndex() == target;
}

// Jumps between the two ends of the fully expanded tree; each jump includes the card it loads and the
// repaint, which the user waits for too.
void Navigate(benchmark::State& state, Move move)
{
    OffscreenProgram program(Store(SectionCount(state)));
    SectionTreeView* tree = program.tree();
    tree->expandAll();
    QAbstractItemModel* model = tree->model();
    const QModelIndex ends[2] = {model->index(0, 0), LastShownNode(model)};
    // Labels no other node starts with, so a typed search has a single answer.
    model->setData(ends[0], QStringLiteral("Ааа первый"));
    model->setData(ends[1], QStringLiteral("Яяя последний"));
    tree->setCurrentIndex(ends[0]);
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
        tree->collapse(ends[0]);
        tree->expand(ends[0]);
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
