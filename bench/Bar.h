// A speed bar limits the time of an operation to a multiple of its floor: the least work that could
// do the job, measured in the same run. That makes a bar mean the same on any machine.
//
//     const bench::Bar kCopy{"CopyFrame", copyThroughTheKit, plainMemcpy, 1.5};
//
// Define one at file scope in any source file of vorn_bench. Benchmarks run in random order, each
// many times, so each sets up what it needs, host::reset() included, and gives it back.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

using Benchmark = std::function<void(benchmark::State&)>;

/// Wraps a benchmark that reports its own time with SetIterationTime(). It gets one iteration for
/// each repetition.
struct SelfTimed {
    void (*body)(benchmark::State&);

    void operator()(benchmark::State& state) const { body(state); }
};

struct Bar {
    /// Compares the wall time per iteration. A benchmark that calls SkipWithError() misses its bar.
    Bar(const std::string& name, const Benchmark& subject, const Benchmark& floor, double limit);
};

} // namespace bench
