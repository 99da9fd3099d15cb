// tarnwick-bench: every figure of the performance notes in one run. `--quick` runs each
// benchmark once on a small store, so the test suite keeps it compiling and working;
// `--sections=N,M,...` replaces the section counts, to see how a step grows.
#include "bench_data.h"
#include "ui/application.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Takes `flag` out of the argument list; true when it was there.
bool TakeFlag(int& argc, char** argv, const char* flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
        {
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    return false;
}

// The counts of `--sections=N,M,...`, taken out of the argument list; empty when it is not there.
std::vector<std::int64_t> TakeSectionCounts(int& argc, char** argv)
{
    static constexpr const char* kFlag = "--sections=";
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) != 0)
            continue;
        for (const char* p = argv[i] + std::strlen(kFlag); *p;)
        {
            char* end = nullptr;
            const long long count = std::strtoll(p, &end, 10);
            if (end == p || count < 1)
                return {};
            counts.push_back(count);
            p = *end == ',' ? end + 1 : end;
        }
        for (int j = i; j < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    return counts;
}

// Shows the usual table and remembers whether any benchmark reported an error, so that a quick run
// under the test suite fails when a step stops working.
class CheckingReporter : public benchmark::ConsoleReporter
{
public:
    CheckingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            failed_ = failed_ || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }

    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};
} // namespace

int main(int argc, char* argv[])
{
    const bool quick = TakeFlag(argc, argv, "--quick");
    const std::vector<std::int64_t> counts = TakeSectionCounts(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);

    BenchPlan plan;
    plan.quick = quick;
    if (!counts.empty())
        plan.sectionCounts = counts;
    else
        plan.sectionCounts = quick ? std::vector<std::int64_t>{300} : std::vector<std::int64_t>{10'000, 100'000};
    RegisterCipherBenchmarks(plan);
    RegisterTextBenchmarks(plan);
    RegisterFileBenchmarks(plan);
    RegisterStoreBenchmarks(plan);
    RegisterFormBenchmarks(plan);
    RegisterFindBenchmarks(plan);
    RegisterRecoveryBenchmarks(plan);
    RegisterJsonBenchmarks(plan);
    RegisterMergeBenchmarks(plan);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!quick)
    {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    CheckingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
