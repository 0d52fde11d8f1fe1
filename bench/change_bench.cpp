// The change cases of the scene benchmark. Figures, each the median of its
// frames in ms unless said, stored under "change/...":
//   move/N    1920 × 1080 with N still 8 × 8 sprites spread over it and a
//             background: a frame in which one sprite moves to another place
//             (so that, like the frame below, it redraws two small areas),
//             drawn on demand with one drawing thread and no window;
//             move/N/calls: the call before it
//   churn/N   the same, a frame in which one sprite is made (and shown) and
//             one removed; churn/N/calls: the calls that make and remove
//   calls/lock, calls/callback, calls/thread   100,000 setPosition calls on
//             the sprites of a 100,000-sprite scene: with the scene lock held
//             on the benchmark's thread; in a frame callback on the render
//             thread; from the benchmark's thread while the render thread
//             draws, each call taking the lock itself
//   calls/draw  the frame that draws what those calls changed
//   memory    KiB of resident memory gained by making and removing 1,000,000
//             hidden sprites, 1,000 at a time, on a still screen
#include "bench/change_bench.h"

#include "bench/frame_timing.h"
#include "bench/growth_scene.h"
#include "screen/screen.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zelvor::bench {
namespace {

constexpr std::int32_t width = 1920;
constexpr std::int32_t height = 1080;
constexpr std::int32_t stillCounts[] = {1'000, 10'000, 100'000};
constexpr std::int32_t callCount = 100'000;
constexpr int framesPerCase = 200;

// The still scene: a white background and `count` 8 × 8 pictures at seeded
// places, drawn with Add at half opacity. Returns them in making order.
std::vector<std::shared_ptr<ImageSprite>> buildStillScene(Screen& screen, std::int32_t count, std::mt19937& random) {
  screen.createFillRectSprite(0, {0, 0, width, height}, 0, {Rgb, {255, 255, 255, 0}})->show();
  std::vector<std::shared_ptr<ImageSprite>> sprites;
  sprites.reserve(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    auto sprite =
        screen.createImageSprite(k + 1, static_cast<std::int32_t>(random() % (width - 8)),
                                 static_cast<std::int32_t>(random() % (height - 8)), 1, scenePictures().smallFlake);
    sprite->setBlendMode(Add);
    sprite->setOpacity(128);
    sprite->show();
    sprites.push_back(std::move(sprite));
  }
  return sprites;
}

// Times each frame apart from the calls before it (changes), and stores
// both medians: `name` for the frame, `name/calls` for the calls.
template <class Change>
void timeChangeAndFrame(benchmark::State& state, Screen& screen, const std::string& name, Change&& change) {
  std::vector<double> calls, frames;
  for (auto _ : state) {
    auto const start = Clock::now();
    change();
    auto const changed = Clock::now();
    screen.renderFrame();
    auto const drawn = Clock::now();
    calls.push_back(milliseconds(changed - start));
    frames.push_back(milliseconds(drawn - changed));
    state.SetIterationTime(std::chrono::duration<double>(drawn - changed).count());
  }
  state.counters["median_ms"] = median(frames);
  figures()[name] = median(frames);
  figures()[name + "/calls"] = median(calls);
}

void runMove(benchmark::State& state, std::int32_t count) {
  std::mt19937 random(count);
  Screen screen(nullptr, width, height, ScreenOptions{.drawingThreads = 1});
  auto const sprites = buildStillScene(screen, count, random);
  screen.renderFrame();
  timeChangeAndFrame(state, screen, "change/move/" + std::to_string(count), [&] {
    sprites[random() % sprites.size()]->setPosition(static_cast<std::int32_t>(random() % (width - 8)),
                                                    static_cast<std::int32_t>(random() % (height - 8)));
  });
}

void runChurn(benchmark::State& state, std::int32_t count) {
  std::mt19937 random(count);
  Screen screen(nullptr, width, height, ScreenOptions{.drawingThreads = 1});
  auto const sprites = buildStillScene(screen, count, random);
  std::deque<std::shared_ptr<ImageSprite>> churned;
  std::int32_t id = count + 1;
  auto const makeOne = [&] {
    auto sprite =
        screen.createImageSprite(id++, static_cast<std::int32_t>(random() % (width - 8)),
                                 static_cast<std::int32_t>(random() % (height - 8)), 1, scenePictures().smallFlake);
    sprite->setBlendMode(Add);
    sprite->show();
    churned.push_back(std::move(sprite));
  };
  for (int k = 0; k < 8; ++k) makeOne();
  screen.renderFrame();
  timeChangeAndFrame(state, screen, "change/churn/" + std::to_string(count), [&] {
    makeOne();
    screen.removeSprite(churned.front());
    churned.pop_front();
  });
}

// The sprites of the call cases and where the program keeps them, as a
// particle system keeps its particles' places beside their sprites.
struct Particles {
  std::vector<std::shared_ptr<ImageSprite>> sprites;
  std::vector<std::pair<std::int32_t, std::int32_t>> places;
};

Particles buildParticles(Screen& screen) {
  std::mt19937 random(callCount);
  Particles particles{buildStillScene(screen, callCount, random), {}};
  for (const auto& sprite : particles.sprites) particles.places.emplace_back(sprite->getX(), sprite->getY());
  return particles;
}

// Moves every sprite by one step, back and forth: one setPosition each.
void moveAll(const Particles& particles, int step) {
  std::int32_t const offset = step % 2 == 0 ? 1 : 0;
  for (std::size_t k = 0; k < particles.sprites.size(); ++k) {
    particles.sprites[k]->setPosition(particles.places[k].first + offset, particles.places[k].second);
  }
}

void runCallsWithLock(benchmark::State& state) {
  Screen screen(nullptr, width, height, ScreenOptions{.drawingThreads = 1});
  Particles const sprites = buildParticles(screen);
  int step = 0;
  timeFrames(state, "change/calls/lock", [&] {
    SceneLock const lock(screen);
    moveAll(sprites, step++);
  });
}

// The frame that draws what the calls changed.
void runCallsDrawn(benchmark::State& state) {
  Screen screen(nullptr, width, height, ScreenOptions{.drawingThreads = 1});
  Particles const sprites = buildParticles(screen);
  int step = 0;
  std::vector<double> times;
  for (auto _ : state) {
    moveAll(sprites, step++);
    auto const start = Clock::now();
    screen.renderFrame();
    times.push_back(milliseconds(Clock::now() - start));
    state.SetIterationTime(times.back() / 1e3);
  }
  state.counters["median_ms"] = median(times);
  figures()["change/calls/draw"] = median(times);
}

void runCallsInCallback(benchmark::State& state) {
  Screen screen(nullptr, width, height, ScreenOptions{.drawingThreads = 1});
  Particles const sprites = buildParticles(screen);
  std::mutex mutex;
  std::vector<double> times;
  int step = 0;
  screen.addFrameCallback([&](Screen&) {
    auto const start = Clock::now();
    moveAll(sprites, step++);
    double const time = milliseconds(Clock::now() - start);
    std::lock_guard const lock(mutex);
    times.push_back(time);
    return false;
  });
  screen.start();
  // Each iteration is the next callback's calls.
  for (auto _ : state) {
    std::size_t seen = 0;
    {
      std::lock_guard const lock(mutex);
      seen = times.size();
    }
    double time = 0;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard const lock(mutex);
      if (times.size() > seen) {
        time = times.back();
        break;
      }
    }
    state.SetIterationTime(time / 1e3);
  }
  screen.stop();
  state.counters["median_ms"] = median(times);
  figures()["change/calls/callback"] = median(times);
}

void runCallsFromAnotherThread(benchmark::State& state) {
  Screen screen(nullptr, width, height, ScreenOptions{.drawingThreads = 1});
  Particles const sprites = buildParticles(screen);
  screen.start();
  int step = 0;
  timeFrames(state, "change/calls/thread", [&] { moveAll(sprites, step++); });
  screen.stop();
}

std::string fixedText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

void runMemory(benchmark::State& state) {
  std::mt19937 random(1);
  Screen screen(nullptr, width, height, ScreenOptions{.drawingThreads = 1});
  auto const sprites = buildStillScene(screen, 1'000, random);
  screen.renderFrame();
  auto const churn = [&](int rounds) {
    std::vector<std::shared_ptr<FillRectSprite>> batch;
    for (int round = 0; round < rounds; ++round) {
      for (int k = 0; k < 1'000; ++k) batch.push_back(screen.createFillRectSprite(k, {k % 100, 0, 8, 8}, 2, {}));
      for (const auto& sprite : batch) screen.removeSprite(sprite);
      batch.clear();
    }
  };
  churn(10);  // the allocator's first pools
  long const before = residentKiB();
  for (auto _ : state) churn(1'000);
  // A figure only: a counter that the first case lacks would break the CSV.
  figures()["change/memory"] = static_cast<double>(residentKiB() - before);
}

template <class Body>
void addCase(const std::string& name, Body&& body, int iterations) {
  benchmark::RegisterBenchmark(("Change/" + name).c_str(), std::forward<Body>(body))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
}

}  // namespace

void registerChangeBenchmarks() {
  for (std::int32_t const count : stillCounts) {
    addCase(
        "still:" + std::to_string(count) + "/move", [count](benchmark::State& state) { runMove(state, count); },
        framesPerCase);
    addCase(
        "still:" + std::to_string(count) + "/churn", [count](benchmark::State& state) { runChurn(state, count); },
        framesPerCase);
  }
  addCase("calls:100000/lock", runCallsWithLock, 20);
  addCase("calls:100000/draw", runCallsDrawn, 20);
  addCase("calls:100000/callback", runCallsInCallback, 20);
  addCase("calls:100000/thread", runCallsFromAnotherThread, 20);
  addCase("memory/1000000", runMemory, 1);
}

void printChangeSummary() {
  auto const f = [](const std::string& name) { return findFigure("change/" + name); };
  if (!f("move/1000")) return;
  std::printf("\nFrames that change little, 1920 x 1080, 8 x 8 sprites, one drawing thread (medians, us)\n");
  std::printf("  %-10s %8s %8s %14s   %11s %11s\n", "still", "move", "churn", "churn / move", "move calls",
              "churn calls");
  for (std::int32_t const count : stillCounts) {
    std::string const n = std::to_string(count);
    if (!f("move/" + n) || !f("churn/" + n)) continue;
    double const ratio = *f("churn/" + n) / *f("move/" + n);
    std::printf("  %-10d %8.2f %8.2f %14.2f   %11.2f %11.2f   goal <= 1.5%s\n", count, 1e3 * *f("move/" + n),
                1e3 * *f("churn/" + n), ratio, 1e3 * *f("move/" + n + "/calls"), 1e3 * *f("churn/" + n + "/calls"),
                ratio <= 1.5 ? "" : "   (missed)");
  }
  if (f("move/100000")) {
    double const ratio = *f("move/100000") / *f("move/1000");
    std::printf("  one move among 100,000 / among 1,000: %.2f   goal <= 4%s\n", ratio, ratio <= 4 ? "" : "   (missed)");
  }
  if (f("calls/draw")) {
    auto const figure = [&](const char* name) { return f(name) ? fixedText(*f(name)) : std::string("-"); };
    std::printf("  100,000 setPosition (ms): lock held %s, in a callback %s, from another thread %s; the frame %s\n",
                figure("calls/lock").c_str(), figure("calls/callback").c_str(), figure("calls/thread").c_str(),
                figure("calls/draw").c_str());
    std::printf("  calls / frame: lock held %.2f", *f("calls/lock") / *f("calls/draw"));
    if (f("calls/callback")) std::printf(", in a callback %.2f", *f("calls/callback") / *f("calls/draw"));
    if (f("calls/thread")) std::printf(", from another thread %.2f", *f("calls/thread") / *f("calls/draw"));
    std::printf("\n");
  }
  if (f("memory")) {
    std::printf("  making and removing 1,000,000 hidden sprites: %+.0f KiB resident   goal <= 2048%s\n", *f("memory"),
                *f("memory") <= 2048 ? "" : "   (missed)");
  }
}

}  // namespace zelvor::bench
