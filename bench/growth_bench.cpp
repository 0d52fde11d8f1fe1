// The growth table's cases and summary. Each figure is the median of its
// frames, stored under "growth/<scene>/<case>" (frame_timing.h):
//   full/N, ordinary/N, sparse/N  the Screen without a window (composition
//       only) with N drawing threads: every frame redraws the whole screen;
//       every flake moves one step (moveFlake, as in the demonstration); 1 %
//       of the flakes (every 100th) move. Timed by the render thread, from
//       choosing the drawer to endFrame; each frame comes after the render
//       loop's 1 ms pause.
//   changed         of the sparse frames: the share of the screen covered by
//       the union of the moved flakes' old and new rectangles
//   operations      zelvor's fillRect and drawImage, one call per sprite into
//       one whole-frame Bgrx32 image, one thread, no bands
//   blend2d/N       Blend2D, blit_image with a global alpha, SRC_OVER or PLUS,
//       synchronous (N = 1) or with N drawing threads
//   pixman          pixman, one thread, one call per sprite
//   sdl2            SDL2's software renderer, one thread, one SDL_RenderCopyEx
//       per sprite, every sprite stretched, flipped or turned and tinted
//       (sdl2_scene.h): a yardstick for transformed sprites, not for the
//       plain scene
// A "/pause" suffix: each frame after the same 1 ms sleep as the Screen's;
// without it, frames back to back.
#include "bench/growth_bench.h"

#include "app/flake.h"
#include "bench/blend2d_scene.h"
#include "bench/changed_area.h"
#include "bench/frame_timing.h"
#include "bench/growth_scene.h"
#include "bench/pixman_scene.h"
#include "bench/scene_records.h"
#include "bench/screen_frames.h"
#include "bench/sdl2_scene.h"
#include "sprites/image_sprite.h"
#include "sprites/sprite_core.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvor::bench {
namespace {

constexpr int framesPerCase = 60;
// Frames drawn untimed before the cases off the Screen (the Screen's cases
// wait for frames of their own): Blend2D compiles its pipelines at first use.
constexpr int warmUpFrames = 2;
constexpr std::size_t sparseStride = 100;

std::string figureName(const GrowthScene& scene, const std::string& kase) {
  return "growth/" + scene.name() + "/" + kase;
}

std::string paced(const std::string& kase, Pacing pacing) {
  return pacing == Pacing::AfterPause ? kase + "/pause" : kase;
}

enum class Motion { FullRedraw, Ordinary, Sparse };

const char* motionName(Motion motion) {
  switch (motion) {
    case Motion::FullRedraw: return "full";
    case Motion::Ordinary: return "ordinary";
    case Motion::Sparse: return "sparse";
  }
  return "";
}

void runScreenCase(benchmark::State& state, const GrowthScene& scene, Motion motion, std::uint32_t drawingThreads) {
  Screen screen(nullptr, scene.width, scene.height, drawingWith(drawingThreads));
  std::vector<Flake> flakes = buildGrowthScene(screen, scene);
  std::optional<ChangedArea> changed;
  if (motion == Motion::Sparse) changed.emplace(scene.width, scene.height);
  // Filled on the render thread, read here once it has stopped.
  std::vector<double> shares;
  auto const update = [&](Screen& s) {
    switch (motion) {
      case Motion::FullRedraw: s.invalidateAll(); break;
      case Motion::Ordinary:
        for (Flake& flake : flakes) moveFlake(flake, s.getWidth(), s.getHeight());
        break;
      case Motion::Sparse:
        for (std::size_t i = 0; i < flakes.size(); i += sparseStride) {
          changed->add(flakes[i].sprite->getBounds());
          moveFlake(flakes[i], s.getWidth(), s.getHeight());
          changed->add(flakes[i].sprite->getBounds());
        }
        shares.push_back(changed->takeShare());
        break;
    }
  };
  ScreenFrames const frames = runScreenFrames(state, screen, update);
  state.counters["median_ms"] = median(frames.drawMs);
  figures()[figureName(scene, std::string(motionName(motion)) + "/" + std::to_string(drawingThreads))] =
      median(frames.drawMs);
  if (motion == Motion::Sparse) figures()[figureName(scene, "changed")] = median(shares);
}

// The scene with every picture drawn as the SDL2 scene draws it
// (transformOf): stretched, mirrored, turned and tinted; full redraws with
// one drawing thread, each after the 1 ms pause.
void runTransformedScreen(benchmark::State& state, const GrowthScene& scene) {
  Screen screen(nullptr, scene.width, scene.height, drawingWith(1));
  buildGrowthScene(screen, scene);
  std::vector<std::shared_ptr<ISprite>> const sprites = spritesInDrawingOrder(screen);
  for (std::size_t index = 0; index < sprites.size(); ++index) {
    auto* const picture = dynamic_cast<ImageSprite*>(sprites[index].get());
    if (!picture) continue;
    SpriteTransform const t = transformOf(index, drawRecordOf(*picture));
    std::int32_t const width = t.destination.right - t.destination.left;
    std::int32_t const height = t.destination.bottom - t.destination.top;
    // SDL2 stretches, then turns: the turned picture covers height × width.
    if (t.quarterTurns % 2 == 1) {
      picture->setSize(height, width);
    } else {
      picture->setSize(width, height);
    }
    picture->setFlip(static_cast<Flip>((t.flipHorizontally ? 1 : 0) | (t.flipVertically ? 2 : 0)));
    picture->setTurns(static_cast<QuarterTurns>(t.quarterTurns % 4));
    picture->setTint({Rgb, {t.tint[0], t.tint[1], t.tint[2], 0}});
  }
  ScreenFrames const frames = runScreenFrames(state, screen, [](Screen& s) { s.invalidateAll(); });
  state.counters["median_ms"] = median(frames.drawMs);
  figures()[figureName(scene, "transformed/1")] = median(frames.drawMs);
}

SceneRecords recordsOf(const GrowthScene& scene) {
  return SceneRecords(scene.width, scene.height, [&](Screen& screen) { buildGrowthScene(screen, scene); });
}

void runOperations(benchmark::State& state, const GrowthScene& scene, Pacing pacing) {
  SceneRecords const source = recordsOf(scene);
  Image frame(scene.width, scene.height, Bgrx32);
  timeFrames(
      state, figureName(scene, paced("operations", pacing)), [&] { drawWholeFrame(source.records, frame); }, pacing,
      warmUpFrames);
}

void runBlend2D(benchmark::State& state, const GrowthScene& scene, std::uint32_t drawingThreads, Pacing pacing) {
  SceneRecords const source = recordsOf(scene);
  auto const frame = makeBlend2DFrame(source.records, scene.width, scene.height, drawingThreads);
  timeFrames(
      state, figureName(scene, paced("blend2d/" + std::to_string(drawingThreads), pacing)), [&] { frame->compose(); },
      pacing, warmUpFrames);
}

void runPixman(benchmark::State& state, const GrowthScene& scene, Pacing pacing) {
  SceneRecords const source = recordsOf(scene);
  auto const frame = makePixmanFrame(source.records, scene.width, scene.height);
  timeFrames(
      state, figureName(scene, paced("pixman", pacing)), [&] { frame->composeWholeFrame(); }, pacing, warmUpFrames);
}

void runSdl2(benchmark::State& state, const GrowthScene& scene, Pacing pacing) {
  SceneRecords const source = recordsOf(scene);
  auto const frame = makeSdl2Frame(source.records, scene.width, scene.height);
  if (!frame) {
    state.SkipWithError("SDL2's software renderer is not available");
    return;
  }
  timeFrames(
      state, figureName(scene, paced("sdl2", pacing)), [&] { frame->compose(); }, pacing, warmUpFrames);
}

// How far two Bgrx32 frames of one size lie apart, over the colour channels.
struct FrameDifference {
  double mean;            // of |a - b|, in levels
  int largest;            // levels
  double beyondRounding;  // the share of channels more than roundingLevels apart
};

constexpr int roundingLevels = 2;

FrameDifference compareFrames(const IImage& a, const IImage& b) {
  long long sum = 0, beyond = 0;
  int largest = 0;
  for (std::int32_t y = 0; y < a.getHeight(); ++y) {
    const std::uint8_t* rowA = a.lockPixelsConst() + y * a.getPitch();
    const std::uint8_t* rowB = b.lockPixelsConst() + y * b.getPitch();
    for (std::int32_t x = 0; x < a.getWidth() * 4; ++x) {
      if (x % 4 == 3) continue;  // the byte without meaning
      int const difference = std::abs(int{rowA[x]} - int{rowB[x]});
      sum += difference;
      beyond += difference > roundingLevels;
      largest = std::max(largest, difference);
    }
  }
  double const channels = 3.0 * a.getWidth() * a.getHeight();
  return {static_cast<double>(sum) / channels, largest, static_cast<double>(beyond) / channels};
}

// Blend2D's frame of the scene against zelvor's drawing operations'. Rounding
// alone keeps them within a few levels; more comes where a flake is added over
// a colour whose sum with it passes 255: zelvor's Add saturates d + c before
// weighting by alpha and opacity, Blend2D's PLUS adds the weighted
// (premultiplied) colour.
void compareWithBlend2D(benchmark::State& state, const GrowthScene& scene) {
  SceneRecords const source = recordsOf(scene);
  Image ours(scene.width, scene.height, Bgrx32);
  Image theirs(scene.width, scene.height, Bgrx32);
  FrameDifference difference{};
  for (auto _ : state) {
    drawWholeFrame(source.records, ours);
    auto const frame = makeBlend2DFrame(source.records, scene.width, scene.height, 1);
    frame->compose();
    frame->copyTo(theirs);
    difference = compareFrames(ours, theirs);
  }
  // The summary only: the CSV report takes no counter that the first case
  // did not have.
  std::string const key = "growth/agreement/" + scene.name();
  figures()[key] = difference.mean;
  figures()[key + "/largest"] = difference.largest;
  figures()[key + "/beyond"] = difference.beyondRounding;
}

template <class Body>
void addCase(const GrowthScene& scene, const std::string& kase, Body&& body) {
  benchmark::RegisterBenchmark(("Growth/" + scene.name() + "/" + kase).c_str(), std::forward<Body>(body))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(framesPerCase);
}

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// One scene's goals: each ratio with its goal, then one line of which hold.
class GoalReport {
 public:
  // Prints the ratio over / under, when both were measured, against its bound.
  void ratio(const std::string& tag, const std::string& label, const double* over, const double* under, double bound,
             bool atMost, const std::string& boundText = "") {
    if (!over || !under || *under <= 0) return;
    double const value = *over / *under;
    bool const holds = atMost ? value <= bound : value >= bound;
    std::printf("    %-64s %6.2f   goal %s %s%s\n", label.c_str(), value,
                atMost ? "<=" : ">=", boundText.empty() ? fixed(bound, 2).c_str() : boundText.c_str(),
                holds ? "" : "   (missed)");
    (holds ? held : missed).push_back(tag);
  }
  void printVerdict() const {
    if (held.empty() && missed.empty()) return;
    std::printf("    goals held: %s; missed: %s\n", join(held).c_str(), join(missed).c_str());
  }

 private:
  static std::string join(const std::vector<std::string>& tags) {
    if (tags.empty()) return "none";
    std::string text;
    for (const std::string& tag : tags) text += (text.empty() ? "" : ", ") + tag;
    return text;
  }
  std::vector<std::string> held, missed;
};

// zelvor's one drawing thread at least 1.25 times as fast as Blend2D's.
constexpr double oneThreadBound = 1 / 1.25;

void printGoals(const GrowthScene& scene) {
  auto const f = [&](const std::string& kase) { return findFigure(figureName(scene, kase)); };
  std::printf("  %d x %d, %d sprites (%d flakes)\n", scene.width, scene.height, scene.sprites(), scene.flakes);
  GoalReport report;
  report.ratio("1 full", "(1) full redraw: zelvor 1 thread / Blend2D 1 thread", f("full/1"), f("blend2d/1/pause"),
               oneThreadBound, true);
  report.ratio("1 ordinary", "(1) ordinary frame: zelvor 1 thread / Blend2D 1 thread", f("ordinary/1"),
               f("blend2d/1/pause"), oneThreadBound, true);
  report.ratio("2 threads", "(2) full redraw: zelvor 1 thread / zelvor 2 threads", f("full/1"), f("full/2"), 1.8,
               false);
  const double* blend2d1 = f("blend2d/1/pause");
  const double* blend2d2 = f("blend2d/2/pause");
  double const fastest = blend2d1 && blend2d2 ? std::min(*blend2d1, *blend2d2) : 0;
  report.ratio("2 Blend2D", "(2) full redraw: zelvor 2 threads / min(Blend2D 1, Blend2D 2)", f("full/2"),
               blend2d1 && blend2d2 ? &fastest : nullptr, 1, true);
  report.ratio("5", "(5) transformed: SDL2's software renderer / zelvor 1 thread", f("sdl2/pause"), f("transformed/1"),
               3, false);
  report.ratio("3", "(3) back to back: zelvor drawing operations / Blend2D 1 thread", f("operations"), f("blend2d/1"),
               1 / 1.1, true);
  if (const double* share = f("changed")) {
    double const bound = 0.10 + 2 * *share;
    std::string const boundText = fixed(bound, 3) + " (0.10 + 2 x " + fixed(100 * *share, 2) + " %)";
    for (std::uint32_t threads : {1u, 2u}) {
      std::string const n = std::to_string(threads);
      report.ratio("4 (" + n + ")",
                   "(4) zelvor " + n + (threads == 1 ? " thread" : " threads") + ": sparse frame / full redraw",
                   f("sparse/" + n), f("full/" + n), bound, true, boundText);
    }
  }
  report.printVerdict();
}

struct Column {
  const char* head;
  const char* kase;
  bool percent;
};

constexpr Column columns[] = {
    {"full1", "full/1", false},
    {"full2", "full/2", false},
    {"ord1", "ordinary/1", false},
    {"ord2", "ordinary/2", false},
    {"sprs1", "sparse/1", false},
    {"sprs2", "sparse/2", false},
    {"chg%", "changed", true},
    {"ops", "operations", false},
    {"ops+p", "operations/pause", false},
    {"bl1", "blend2d/1", false},
    {"bl1+p", "blend2d/1/pause", false},
    {"bl2", "blend2d/2", false},
    {"bl2+p", "blend2d/2/pause", false},
    {"px", "pixman", false},
    {"px+p", "pixman/pause", false},
    {"tr1", "transformed/1", false},
    {"sdl", "sdl2", false},
    {"sdl+p", "sdl2/pause", false},
};

void printTable(const std::vector<GrowthScene>& measured) {
  std::printf("\nGrowth table (medians of %d frames, ms; chg%%: the sparse frame's changed share of the screen)\n",
              framesPerCase);
  std::printf("%-18s", "scene");
  for (const Column& c : columns) std::printf(" %7s", c.head);
  std::printf("\n");
  for (const GrowthScene& scene : measured) {
    std::printf("%-18s", scene.name().c_str());
    for (const Column& c : columns) {
      const double* value = findFigure(figureName(scene, c.kase));
      if (!value) {
        std::printf(" %7s", "-");
      } else {
        std::printf(" %7s", (c.percent ? fixed(100 * *value, 2) : fixed(*value, *value < 10 ? 3 : 1)).c_str());
      }
    }
    std::printf("\n");
  }
  std::printf(
      "  full, ord, sprs: zelvor's Screen without a window, full redraw, ordinary frame (every flake moves),\n"
      "    sparse frame (1 %% of the flakes move), with 1 or 2 drawing threads; each frame after the 1 ms pause\n"
      "  ops: zelvor's drawing operations, one thread, one call per sprite into the whole frame\n"
      "  bl1, bl2: Blend2D with 1 (synchronous) or 2 threads; px: pixman, one thread\n"
      "  sdl: SDL2's software renderer, one thread, every sprite stretched, flipped or turned and tinted\n"
      "  +p: each frame after a 1 ms sleep, as the Screen's frames come; otherwise back to back\n");
  if (!blend2dBuiltIn()) {
    std::printf("  Blend2D was not built in (scripts/bench.sh builds it when ../shared/peers has it)\n");
  }
  if (!pixmanBuiltIn()) std::printf("  pixman was not built in (libpixman-1-dev)\n");
  if (!sdl2BuiltIn()) std::printf("  SDL2 was not built in (libsdl2-dev)\n");
}

void printAgreement() {
  const GrowthScene& first = growthScenes().front();
  std::string const key = "growth/agreement/" + first.name();
  const double* mean = findFigure(key);
  if (!mean) return;
  std::printf(
      "\nBlend2D's frame against zelvor's drawing operations, %s: mean absolute difference %.2f levels per "
      "channel;\n  largest %.0f, %.3f %% of the channels more than %d levels apart (Add over colours)\n",
      first.name().c_str(), *mean, *findFigure(key + "/largest"), 100 * *findFigure(key + "/beyond"), roundingLevels);
}

}  // namespace

void registerGrowthBenchmarks() {
  for (const GrowthScene& scene : growthScenes()) {
    for (Motion motion : {Motion::FullRedraw, Motion::Ordinary, Motion::Sparse}) {
      for (std::uint32_t threads : {1u, 2u}) {
        addCase(scene, std::string("Screen/") + motionName(motion) + "/threads:" + std::to_string(threads),
                [scene, motion, threads](benchmark::State& state) { runScreenCase(state, scene, motion, threads); });
      }
    }
    for (Pacing pacing : {Pacing::BackToBack, Pacing::AfterPause}) {
      std::string const suffix = pacing == Pacing::AfterPause ? "/pause" : "";
      addCase(scene, "ZelvorOperations" + suffix,
              [scene, pacing](benchmark::State& state) { runOperations(state, scene, pacing); });
      if (blend2dBuiltIn()) {
        for (std::uint32_t threads : {1u, 2u}) {
          addCase(scene, "Blend2D/threads:" + std::to_string(threads) + suffix,
                  [scene, threads, pacing](benchmark::State& state) { runBlend2D(state, scene, threads, pacing); });
        }
      }
      if (pixmanBuiltIn()) {
        addCase(scene, "Pixman" + suffix,
                [scene, pacing](benchmark::State& state) { runPixman(state, scene, pacing); });
      }
      if (sdl2BuiltIn()) {
        addCase(scene, "Sdl2Transformed" + suffix,
                [scene, pacing](benchmark::State& state) { runSdl2(state, scene, pacing); });
      }
    }
    addCase(scene, "Screen/transformed/threads:1",
            [scene](benchmark::State& state) { runTransformedScreen(state, scene); });
  }
  if (blend2dBuiltIn()) {
    const GrowthScene& first = growthScenes().front();
    benchmark::RegisterBenchmark(("Growth/" + first.name() + "/Blend2DAgreement").c_str(),
                                 [first](benchmark::State& state) { compareWithBlend2D(state, first); })
        ->Iterations(1);
  }
}

void printGrowthSummary() {
  std::vector<GrowthScene> measured;
  for (const GrowthScene& scene : growthScenes()) {
    bool const any = std::any_of(std::begin(columns), std::end(columns),
                                 [&](const Column& c) { return findFigure(figureName(scene, c.kase)) != nullptr; });
    if (any) measured.push_back(scene);
  }
  if (!measured.empty()) {
    printTable(measured);
    std::printf("\nGrowth goals per scene (Blend2D's frames after the 1 ms pause, as the Screen's, except in (3))\n");
    for (const GrowthScene& scene : measured) printGoals(scene);
  }
  printAgreement();
}

}  // namespace zelvor::bench
