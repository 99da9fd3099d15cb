// The recovery file written a moment after a change while the user edits: the window thread's share,
// the copy of the store handed to the worker, against the whole write on one thread.
#include "bench_data.h"

#include "core/recovery.h"
#include "ui/recovery_writer.h"

#include <QCoreApplication>

namespace {
struct EditedSession
{
    TempDir dir;
    Session data;

    explicit EditedSession(const benchmark::State& state)
    {
        data.SetDatabase(dir.Database());
        data.ChangeKey(BenchKey());
        data.karts = Store(SectionCount(state));
    }
};

void RecoveryWriteOnTheWindowThread(benchmark::State& state)
{
    EditedSession session(state);
    RecoveryWriter writer(
        session.data, [&state](const QString&) { state.SkipWithError("the write failed"); }, 0);
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        writer.Schedule();
        QCoreApplication::processEvents(); // the timer hands the write to the worker
        state.SetIterationTime(ThreadCpuSeconds() - start);
        writer.WriteQuietly(); // waits for it, so the next one starts from an idle worker
    }
}

void WholeRecoveryWrite(benchmark::State& state)
{
    EditedSession session(state);
    for (auto _ : state)
        WriteRecoveryFile(session.data.karts, session.data.db(), session.data.key());
}
} // namespace

void RegisterRecoveryBenchmarks(const BenchPlan& plan)
{
    plan.Apply(benchmark::RegisterBenchmark("recovery_interface", RecoveryWriteOnTheWindowThread)->UseManualTime());
    plan.Apply(benchmark::RegisterBenchmark("recovery_write", WholeRecoveryWrite));
}
