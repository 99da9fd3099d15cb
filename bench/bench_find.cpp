// The find bar on a large store: one keystroke in its text box, until the bar shows the count and the
// first match with its card, as the user waits for them; and what such a keystroke costs the interface
// thread, which must stay free for typing while the worker scans.
#include "bench_data.h"
#include "offscreen_program.h"
#include "ui/find_bar.h"
#include "ui/section_finder.h"
#include "ui/section_tree_model.h"
#include "ui/section_tree_view.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>

namespace {
enum class Before
{
    Nothing,        // the store did not change since the last keystroke
    EditOfASection, // a handler of the window changed one section and told the bar
};

struct FindBarControls
{
    FindBar* bar;
    QLineEdit* edit;
    QLabel* count;
};

FindBarControls OpenFindBar(OffscreenProgram& program)
{
    program.form().findChild<QAction*>(QStringLiteral("Find1"))->trigger();
    return {program.form().findChild<FindBar*>(QStringLiteral("FindBar1")),
            program.form().findChild<QLineEdit*>(QStringLiteral("FindEdit")),
            program.form().findChild<QLabel*>(QStringLiteral("CountLabel"))};
}

// Sets the text in the box and waits until the bar shows its results.
void TypeAndWait(const FindBarControls& controls, const QString& text)
{
    QEventLoop shown;
    QObject::connect(controls.bar, &FindBar::resultsShown, &shown, &QEventLoop::quit);
    controls.edit->setText(text);
    shown.exec();
}

// A section in the middle of the store gets a new name, as a rename in the tree gives it.
void EditOneSection(OffscreenProgram& program, const FindBarControls& controls, std::size_t turn)
{
    const auto id = static_cast<std::int32_t>(program.session().karts.size() / 2);
    RenameSection(program.session().karts, id, turn ? "правка а" : "правка б");
    controls.bar->SectionChanged(id);
}

// Two texts in turn, so every keystroke is a new search; "а" is in most generated sections.
void Keystroke(benchmark::State& state, const char* first, const char* second, Before before)
{
    OffscreenProgram program(Store(SectionCount(state)));
    const FindBarControls controls = OpenFindBar(program);
    const QString texts[2] = {QString::fromUtf8(first), QString::fromUtf8(second)};
    TypeAndWait(controls, texts[1]); // the first search of a session folds the whole store
    std::size_t turn = 0;
    for (auto _ : state)
    {
        if (before == Before::EditOfASection)
            EditOneSection(program, controls, turn);
        TypeAndWait(controls, texts[turn]);
        turn ^= 1;
    }
    if (controls.count->text().isEmpty())
        state.SkipWithError("the find bar showed no count");
    state.SetLabel(controls.count->text().toStdString());
}

// The first keystroke after an edit, on the interface thread alone: the copy of the section changed,
// the start of the search, and showing its results; the worker's scan is not counted.
void InterfaceThreadAfterEdit(benchmark::State& state)
{
    OffscreenProgram program(Store(SectionCount(state)));
    const FindBarControls controls = OpenFindBar(program);
    const QString texts[2] = {QStringLiteral("а"), QStringLiteral("аб")};
    TypeAndWait(controls, texts[1]);
    std::size_t turn = 0;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        EditOneSection(program, controls, turn);
        TypeAndWait(controls, texts[turn]);
        state.SetIterationTime(ThreadCpuSeconds() - start);
        turn ^= 1;
    }
    state.SetLabel(controls.count->text().toStdString());
}

// The count alone: the worker's scan of the folded texts that every keystroke starts.
void Count(benchmark::State& state, const char* text)
{
    OffscreenProgram program(Store(SectionCount(state)));
    SectionFinder finder(program.session().karts, program.tree()->sections());
    const QString query = QString::fromUtf8(text);
    std::size_t matches = finder.Find(query, true, 0).result().matches.size();
    for (auto _ : state)
        matches = finder.Find(query, true, 0).result().matches.size();
    state.counters["matches"] = static_cast<double>(matches);
}
} // namespace

// The scan runs on the worker: the process's CPU time counts it, the benchmark thread's would not.
void RegisterFindBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("find_keystroke_common", Keystroke, "а", "аб", Before::Nothing)
                   ->MeasureProcessCPUTime());
    plan.Apply(benchmark::RegisterBenchmark("find_keystroke_rare", Keystroke, "zq7", "zq7x", Before::Nothing)
                   ->MeasureProcessCPUTime());
    plan.Apply(benchmark::RegisterBenchmark("find_after_change", Keystroke, "а", "аб", Before::EditOfASection)
                   ->MeasureProcessCPUTime());
    plan.Apply(benchmark::RegisterBenchmark("find_interface_after_change", InterfaceThreadAfterEdit)->UseManualTime());
    plan.Apply(benchmark::RegisterBenchmark("find_count_common", Count, "а")->MeasureProcessCPUTime());
    plan.Apply(benchmark::RegisterBenchmark("find_count_rare", Count, "zq7")->MeasureProcessCPUTime());
}
