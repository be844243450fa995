// Runs every bar's two benchmarks and reports their ratio.
//
// Other work on the machine only ever adds time, so the figure that counts is the best of many
// short repetitions. They are shuffled, so that a busy spell hits subjects and floors alike.
#include "Bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

std::map<std::string, double>& limitsByBar()
{
    static std::map<std::string, double> limits;
    return limits;
}

class RatioReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            Result& result = mResults[run.run_name.function_name];
            if (run.error_occurred)
                result.error = run.error_message;
            else
                result.bestTime = std::min(result.bestTime, run.GetAdjustedRealTime());
        }
    }

    /// Prints a line for each bar that was run. True if there was one, and none was missed.
    bool printVerdicts()
    {
        bool allMet = !mResults.empty();
        std::printf("%-28s %12s %12s %7s %7s\n", "bar", "time (us)", "floor (us)", "ratio",
                    "limit");
        for (const auto& [name, limit] : limitsByBar()) {
            if (mResults.contains(name + "/subject") || mResults.contains(name + "/floor"))
                allMet &= printVerdict(name, limit);
        }
        return allMet;
    }

private:
    struct Result {
        double bestTime = INFINITY;
        std::string error;
    };

    bool printVerdict(const std::string& name, double limit)
    {
        const Result& subject = mResults[name + "/subject"];
        const Result& floor = mResults[name + "/floor"];
        const std::string error = subject.error + floor.error;
        const double ratio = subject.bestTime / floor.bestTime;
        const bool met = error.empty() && std::isfinite(floor.bestTime) && ratio <= limit;
        std::printf("%-28s %12.1f %12.1f %7.2f %7.2f  %s %s\n", name.c_str(), subject.bestTime,
                    floor.bestTime, ratio, limit, met ? "met" : "MISSED", error.c_str());
        return met;
    }

    std::map<std::string, Result> mResults;
};

} // namespace

bench::Bar::Bar(const std::string& name, const Benchmark& subject, const Benchmark& floor,
                double limit)
{
    limitsByBar()[name] = limit;
    for (const auto& [suffix, body] : {std::pair{"/subject", subject}, {"/floor", floor}}) {
        auto* registered = benchmark::RegisterBenchmark((name + suffix).c_str(), body);
        registered->Unit(benchmark::kMicrosecond);
        if (body.target<SelfTimed>())
            registered->UseManualTime()->Iterations(1);
        else
            registered->UseRealTime();
    }
}

int main(int argc, char** argv)
{
    // The caller's options come later, and so override these.
    char repetitions[] = "--benchmark_repetitions=30";
    char duration[] = "--benchmark_min_time=0.03";
    char shuffle[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments{argv[0], repetitions, duration, shuffle};
    arguments.insert(arguments.end(), argv + 1, argv + argc);

    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return EXIT_FAILURE;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.printVerdicts() ? EXIT_SUCCESS : EXIT_FAILURE;
}
