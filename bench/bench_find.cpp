// The find bar on a large store: one keystroke in its text box, including the scan, the count, the
// selection of the first match with its card, and the events that follow, as the user waits for them.
#include "bench_data.h"
#include "find_bar.h"
#include "offscreen_program.h"
#include "section_finder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace {
enum class Prepared
{
    Kept, // the store did not change since the last keystroke
    Anew, // the store changed: its texts are case-folded again first
};

// Two texts in turn, so every keystroke is a new search; "а" is in most generated sections.
void Keystroke(benchmark::State& state, const char* first, const char* second, Prepared prepared)
{
    OffscreenProgram program(Store(SectionCount(state)));
    program.form().findChild<QAction*>(QStringLiteral("Find1"))->trigger();
    auto* bar = program.form().findChild<FindBar*>(QStringLiteral("FindBar1"));
    auto* edit = program.form().findChild<QLineEdit*>(QStringLiteral("FindEdit"));
    auto* count = program.form().findChild<QLabel*>(QStringLiteral("CountLabel"));
    const QString texts[2] = {QString::fromUtf8(first), QString::fromUtf8(second)};
    edit->setText(texts[1]); // the first keystroke of a session prepares the texts
    QCoreApplication::processEvents();
    std::size_t turn = 0;
    for (auto _ : state)
    {
        if (prepared == Prepared::Anew)
            bar->StoreChanged();
        edit->setText(texts[turn]);
        QCoreApplication::processEvents();
        turn ^= 1;
    }
    if (count->text().isEmpty())
        state.SkipWithError("the find bar showed no count");
    state.SetLabel(count->text().toStdString());
}

// The count alone: the scan of the prepared texts that every keystroke starts with.
void Count(benchmark::State& state, const char* text)
{
    OffscreenProgram program(Store(SectionCount(state)));
    SectionFinder finder(program.data().karts, program.tree());
    const QString query = QString::fromUtf8(text);
    std::size_t matches = finder.Find(query, true).size();
    for (auto _ : state)
        matches = finder.Find(query, true).size();
    state.counters["matches"] = static_cast<double>(matches);
}
} // namespace

void RegisterFindBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("find_keystroke_common", Keystroke, "а", "аб", Prepared::Kept));
    plan.Apply(benchmark::RegisterBenchmark("find_keystroke_rare", Keystroke, "zq7", "zq7x", Prepared::Kept));
    plan.Apply(benchmark::RegisterBenchmark("find_after_change", Keystroke, "а", "аб", Prepared::Anew));
    plan.Apply(benchmark::RegisterBenchmark("find_count_common", Count, "а"));
    plan.Apply(benchmark::RegisterBenchmark("find_count_rare", Count, "zq7"));
}
