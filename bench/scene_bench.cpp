// The demonstration scene rendered through the real Screen, its render thread
// and workers, against pixman composing the same frame in this process.
// Figures, each the median of its frames:
//   ScreenFullRedraw/workers:N/window:W  every frame redraws the whole screen
//       (invalidateAll in the callback); W = 0: no window, composition only
//       (a Screen without a device context draws into band images and its
//       copies find no window), W = 1: the null window, drawn in place in
//       the Screen's frame section, whose copy into the window's 800 × 600
//       surface is counted
//   ScreenOrdinaryFrame/workers:N        the 900 flakes move as the scene
//       moves them, on the null window
//   ScreenIdle                           nothing changes: the render process's
//       processor time per cycle, to show that waiting burns nothing
//   ZelvorWholeFrame/pause:P  zelvor's drawing operations on one thread, one
//                       call per sprite into the whole frame, no bands;
//                       P = 1: each frame after a 1 ms sleep, as the
//                       Screen's frames come
//   ZelvorBandsOnOneThread  the lists and the 10 bands of a full redraw,
//                       timed apart, on one thread without the frame cycle
//   PixmanWholeFrame    pixman, one thread, one call per sprite into the frame
//   PixmanBanded        pixman, 60 bands of 10 rows, sprites culled per band
//   Pause               the render loop's 1 ms sleep as it lasts here
// N counts the threads that draw bands: the render thread itself and N - 1
// workers, so "1 worker" is the render thread drawing alone.
// A Screen frame is timed on the render thread from choosing the drawer to
// endFrame (the bands' lists, waking the workers, drawing, presenting, all done
// events): wake-ups included. fps is the free-running frame rate, pause and
// callbacks included. A summary with the ratios the goals name follows the
// table. The cost of presenting to an X server is measured by
// zelvor_present_bench. The growth table's cases (growth_bench.h), the same
// kind of scene scaled to larger screens and more sprites against Blend2D and
// pixman, run after these, and their table and goals follow the summary.
#include "app/flake.h"
#include "bench/change_bench.h"
#include "bench/demo_scene.h"
#include "bench/frame_timing.h"
#include "bench/growth_bench.h"
#include "bench/pacing_bench.h"
#include "bench/pixman_scene.h"
#include "bench/scene_records.h"
#include "bench/screen_frames.h"
#include "image/image.h"
#include "platform/null_window.h"
#include "platform/win32.h"
#include "render/sprite_drawer.h"
#include "runtime/thread_notifier.h"
#include "screen/screen.h"
#include "screen/screen_core.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace zelvor::bench {
namespace {

constexpr std::int32_t screenWidth = 800;
constexpr std::int32_t screenHeight = 600;

std::uint32_t processorCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

enum class FrameKind { FullRedraw, Ordinary, Idle };

// A window for the Screen, or none: without a device context presentBand's
// copy fails at once, which leaves composition alone.
class BenchSurface {
 public:
  explicit BenchSurface(bool withWindow)
      : window(withWindow ? null_window::createSurface(screenWidth, screenHeight) : nullptr),
        dc(window ? GetDC(window) : nullptr) {}
  ~BenchSurface() {
    if (!window) return;
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
  BenchSurface(const BenchSurface&) = delete;
  BenchSurface& operator=(const BenchSurface&) = delete;

  HWND const window;
  HDC const dc;
};

void runScreen(benchmark::State& state, FrameKind kind, bool withWindow, const std::string& name) {
  BenchSurface const surface(withWindow);
  ScreenFrames frames;
  {
    Screen screen(surface.dc, screenWidth, screenHeight, drawingWith(static_cast<std::uint32_t>(state.range(0))));
    std::vector<Flake> flakes = buildDemoScene(screen);
    frames = runScreenFrames(state, screen, [&](Screen& s) {
      if (kind == FrameKind::FullRedraw) {
        s.invalidateAll();
      } else if (kind == FrameKind::Ordinary) {
        // On the render thread, from its own generator, as the scene's update.
        for (Flake& flake : flakes) moveFlake(flake, s.getWidth(), s.getHeight());
      }
    });
  }
  double cycleSum = 0;
  for (double c : frames.cycleMs) cycleSum += c;
  auto const count = static_cast<double>(frames.cycleMs.size());
  double const meanCycle = cycleSum / count;
  state.counters["median_ms"] = median(frames.drawMs);
  state.counters["cycle_ms"] = meanCycle;
  state.counters["fps"] = 1e3 / meanCycle;
  state.counters["cpu_per_cycle_ms"] = milliseconds(frames.processTime) / count;
  std::string const key = name + "/" + std::to_string(state.range(0));
  figures()[key] = median(frames.drawMs);
  figures()[key + "/cycle"] = meanCycle;
  figures()[key + "/cpu"] = milliseconds(frames.processTime) / count;
}

void ScreenFullRedraw(benchmark::State& state) {
  bool const withWindow = state.range(1) != 0;
  runScreen(state, FrameKind::FullRedraw, withWindow, withWindow ? "full/window" : "full");
}
void ScreenOrdinaryFrame(benchmark::State& state) { runScreen(state, FrameKind::Ordinary, true, "ordinary"); }
void ScreenIdle(benchmark::State& state) { runScreen(state, FrameKind::Idle, true, "idle"); }

// The records of the demonstration scene, as beginFrame collects them.
SceneRecords demoRecords() {
  return SceneRecords(screenWidth, screenHeight, [](Screen& screen) { buildDemoScene(screen); });
}

void ZelvorWholeFrame(benchmark::State& state) {
  SceneRecords const scene = demoRecords();
  Image frame(screenWidth, screenHeight, Bgrx32);
  Pacing const pacing = state.range(0) != 0 ? Pacing::AfterPause : Pacing::BackToBack;
  timeFrames(
      state, pacing == Pacing::AfterPause ? "zelvor-whole/pause" : "zelvor-whole",
      [&] { drawWholeFrame(scene.records, frame); }, pacing);
}

// What one drawing thread does in a full redraw, with no thread, hand-off or
// copy around it: the bands' lists (beginFrame) and the 10 bands of 64 rows
// drawn into one band image, timed apart; endFrame is not timed.
void ZelvorBandsOnOneThread(benchmark::State& state) {
  SceneRecords scene = demoRecords();
  SpriteDrawer& drawer = ScreenCore::of(scene.screen).scene.getDrawer();
  Image band(screenWidth, static_cast<std::int32_t>(drawer.getBandRows()), Bgrx32);
  std::vector<double> snapshots, bands;
  for (auto _ : state) {
    drawer.invalidate({0, 0, screenWidth, screenHeight});
    auto const start = Clock::now();
    drawer.beginFrame();
    auto const snapshotEnd = Clock::now();
    for (std::int32_t index = 0; index < drawer.getBandCount(); ++index) drawer.drawBand(index, band);
    benchmark::ClobberMemory();
    auto const end = Clock::now();
    drawer.endFrame();
    snapshots.push_back(milliseconds(snapshotEnd - start));
    bands.push_back(milliseconds(end - snapshotEnd));
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // The two parts go to the summary only: the CSV report takes no counter
  // that the first benchmark's runs did not have.
  state.counters["median_ms"] = median(snapshots) + median(bands);
  figures()["zelvor-snapshot"] = median(snapshots);
  figures()["zelvor-bands"] = median(bands);
}

void runPixman(benchmark::State& state, bool banded) {
  SceneRecords const scene = demoRecords();
  auto const frame = makePixmanFrame(scene.records, screenWidth, screenHeight);
  if (!frame) {
    state.SkipWithError("built without libpixman-1-dev");
    for (auto _ : state) {
    }
    return;
  }
  if (banded) {
    timeFrames(state, "pixman-banded", [&] { frame->composeBands(10); });
  } else {
    timeFrames(state, "pixman-whole", [&] { frame->composeWholeFrame(); });
  }
}

void PixmanWholeFrame(benchmark::State& state) { runPixman(state, false); }
void PixmanBanded(benchmark::State& state) { runPixman(state, true); }

void Pause(benchmark::State& state) {
  ThreadNotifier notifier;
  std::vector<double> times;
  for (auto _ : state) {
    auto const start = Clock::now();
    notifier.sleep(1);
    times.push_back(milliseconds(Clock::now() - start));
    state.SetIterationTime(times.back() / 1e3);
  }
  state.counters["median_ms"] = median(times);
  figures()["pause"] = median(times);
}

std::uint32_t manyWorkers() { return std::max(processorCount(), 2u); }

void fullRedrawCases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"workers", "window"});
  for (std::int64_t window : {0, 1}) {
    benchmark->Args({1, window});
    benchmark->Args({manyWorkers(), window});
  }
}

void workerCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("workers")->Arg(1)->Arg(manyWorkers());
}

BENCHMARK(ScreenFullRedraw)->Apply(fullRedrawCases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(ScreenOrdinaryFrame)->Apply(workerCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(ScreenIdle)->Arg(manyWorkers())->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(ZelvorWholeFrame)
    ->ArgName("pause")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(ZelvorBandsOnOneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(PixmanWholeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(PixmanBanded)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(Pause)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// The figures side by side, with the ratios the goals are stated in; only
// what this run measured.
void printSummary() {
  const auto& f = figures();
  auto const has = [&](const std::string& key) { return f.count(key) != 0; };
  auto const row = [&](const char* label, const std::string& key) {
    if (has(key)) std::printf("  %-52s %8.3f ms\n", label, f.at(key));
  };
  auto const ratio = [&](const char* label, const std::string& over, const std::string& under, const char* goal) {
    if (has(over) && has(under) && f.at(under) > 0) {
      std::printf("  %-52s %8.2f    %s\n", label, f.at(over) / f.at(under), goal);
    }
  };
  std::string const many = std::to_string(manyWorkers());
  std::printf("\nSummary (medians of this run; %u processors)\n", processorCount());
  row("zelvor full redraw, 1 worker, no window", "full/1");
  row(("zelvor full redraw, " + many + " workers, no window").c_str(), "full/" + many);
  row("zelvor full redraw, 1 worker, null window", "full/window/1");
  row(("zelvor full redraw, " + many + " workers, null window").c_str(), "full/window/" + many);
  row("zelvor ordinary frame, 1 worker", "ordinary/1");
  row(("zelvor ordinary frame, " + many + " workers").c_str(), "ordinary/" + many);
  row(("zelvor ordinary cycle (mean, pause included), " + many + " workers").c_str(), "ordinary/" + many + "/cycle");
  row(("zelvor idle cycle: processor time, " + many + " workers").c_str(), "idle/" + many + "/cpu");
  row("zelvor drawing operations, one thread, whole frame", "zelvor-whole");
  row("  the same, each frame after a 1 ms sleep", "zelvor-whole/pause");
  row("zelvor bands' lists (beginFrame), one thread", "zelvor-snapshot");
  row("zelvor 10 bands drawn, one thread, no hand-off", "zelvor-bands");
  row("pixman, one thread, whole frame", "pixman-whole");
  row("pixman, one thread, 60 bands culled", "pixman-banded");
  row("1 ms pause as it lasts here", "pause");
  ratio("zelvor full redraw 1 worker / whole frame", "full/1", "zelvor-whole", "(goal <= 1.15)");
  ratio("zelvor 10 bands / whole frame (bands alone)", "zelvor-bands", "zelvor-whole", "");
  ratio("zelvor full redraw 1 worker / whole frame after 1 ms", "full/1", "zelvor-whole/pause", "");
  ratio("pixman whole frame / zelvor full redraw 1 worker", "pixman-whole", "full/1", "(goal >= 2.5)");
  ratio("pixman banded / zelvor full redraw 1 worker", "pixman-banded", "full/1", "");
  ratio(("zelvor full redraw 1 worker / " + many + " workers").c_str(), "full/1", "full/" + many, "(goal >= 1.6)");
  ratio(("  the same on the null window, 1 / " + many).c_str(), "full/window/1", "full/window/" + many,
        "(goal >= 1.5)");
  ratio(("zelvor ordinary frame 1 worker / " + many + " workers").c_str(), "ordinary/1", "ordinary/" + many,
        "(goal >= 1.3)");
  if (has("ordinary/" + many + "/cycle")) {
    std::printf("  %-52s %8.0f\n", "free-running fps, ordinary frames, null window",
                1e3 / f.at("ordinary/" + many + "/cycle"));
  }
}

}  // namespace
}  // namespace zelvor::bench

int main(int argc, char** argv) {
  zelvor::bench::registerGrowthBenchmarks();
  zelvor::bench::registerChangeBenchmarks();
  zelvor::bench::registerPacingBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zelvor::bench::printSummary();
  zelvor::bench::printGrowthSummary();
  zelvor::bench::printChangeSummary();
  zelvor::bench::printPacingSummary();
  return 0;
}
