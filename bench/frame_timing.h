// What every case of the scene benchmark shares: milliseconds, medians, the
// table of this run's figures by name (which the summaries read after Google
// Benchmark has run every case), and the timing of a frame drawn on the
// benchmark's own thread, back to back or after the render loop's pause.
// Used on the benchmark's thread only.
#pragma once

#include "runtime/thread_notifier.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zelvor::bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time of the whole process so far (all its threads, user and
// system).
Clock::duration processTime();

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> values);

// The median of every figure measured in this run, by name.
std::map<std::string, double>& figures();

// The figure of that name, if this run measured it.
const double* findFigure(const std::string& name);

// Whether a frame comes straight after the previous one or after the 1 ms
// sleep with which the render loop paces the Screen's frames: on a virtual
// machine whose idle processor is lent out meanwhile, caches and predictors
// are then cold, which a run of frames back to back never sees.
enum class Pacing { BackToBack, AfterPause };

// Times each iteration itself, so that the summary can take the median, and
// stores it as figure `name`. The first warmUp frames are drawn untimed
// (pipelines compiled at first use, caches, page faults).
template <class Compose>
void timeFrames(benchmark::State& state, const std::string& name, Compose&& compose, Pacing pacing = Pacing::BackToBack,
                int warmUp = 0) {
  for (int frame = 0; frame < warmUp; ++frame) compose();
  ThreadNotifier notifier;
  std::vector<double> times;
  for (auto _ : state) {
    if (pacing == Pacing::AfterPause) notifier.sleep(1);
    auto const start = Clock::now();
    compose();
    benchmark::ClobberMemory();
    double const ms = milliseconds(Clock::now() - start);
    state.SetIterationTime(ms / 1e3);
    times.push_back(ms);
  }
  state.counters["median_ms"] = median(times);
  figures()[name] = median(times);
}

}  // namespace zelvor::bench
