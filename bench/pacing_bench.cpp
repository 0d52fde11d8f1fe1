// The processor time of a running Screen, its render thread and workers
// included (user and system time of the whole process), per second of wall
// time, in % of one processor, stored as "pacing/<scene>/<rate>":
//   idle      nothing changes and no callback asks for every cycle
//   sprite    one 16 × 16 sprite moved one step in every frame's callback
//   demo      the demonstration's scene, its 900 flakes moved every frame
// each unpaced (the 1 ms pause) and at 60 frames a second, on the null window
// with one drawing thread per processor; and the frames a second it drew
// ("<...>/fps").
#include "bench/pacing_bench.h"

#include "app/flake.h"
#include "bench/demo_scene.h"
#include "bench/frame_timing.h"
#include "image/image.h"
#include "platform/null_window.h"
#include "screen/screen.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace zelvor::bench {
namespace {

constexpr std::int32_t width = 800;
constexpr std::int32_t height = 600;
constexpr auto runTime = std::chrono::seconds(2);

enum class Load { Idle, Sprite, Demo };

const char* nameOf(Load load) {
  switch (load) {
    case Load::Idle: return "idle";
    case Load::Sprite: return "sprite";
    case Load::Demo: return "demo";
  }
  return "";
}

void runPacing(benchmark::State& state, Load load, std::uint32_t framesPerSecond) {
  HWND const window = null_window::createSurface(width, height);
  HDC const dc = GetDC(window);
  double busy = 0;
  double fps = 0;
  {
    Screen screen(dc, width, height, ScreenOptions{.framesPerSecond = framesPerSecond});
    std::vector<Flake> flakes;
    std::shared_ptr<FillRectSprite> sprite;
    std::atomic<long> frames{0};
    if (load == Load::Demo) {
      flakes = buildDemoScene(screen);
      screen.addFrameCallback([&](Screen& s) {
        for (Flake& flake : flakes) moveFlake(flake, s.getWidth(), s.getHeight());
        ++frames;
        return false;
      });
    } else {
      screen.createFillRectSprite(0, {0, 0, width, height}, 0, {Rgb, {255, 255, 255, 0}})->show();
      if (load == Load::Sprite) {
        sprite = screen.createFillRectSprite(1, {0, 100, 16, 116}, 1, {Rgb, {200, 40, 40, 0}});
        sprite->show();
        screen.addFrameCallback([&](Screen&) {
          sprite->setPosition((sprite->getX() + 1) % (width - 16), 100);
          ++frames;
          return false;
        });
      }
    }
    screen.start();
    // The first frames (the whole screen) are not what is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto _ : state) {
      long const framesBefore = frames.load();
      auto const cpuBefore = processTime();
      auto const wallBefore = Clock::now();
      std::this_thread::sleep_for(runTime);
      double const wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
      busy = std::chrono::duration<double>(processTime() - cpuBefore).count() / wall * 100;
      fps = static_cast<double>(frames.load() - framesBefore) / wall;
      state.SetIterationTime(wall);
    }
    screen.stop();
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
  std::string const key = std::string("pacing/") + nameOf(load) + "/" + std::to_string(framesPerSecond);
  // The processor time goes to the summary only: the CSV takes no counter
  // that the program's first case lacks.
  state.counters["fps"] = fps;
  figures()[key] = busy;
  figures()[key + "/fps"] = fps;
}

}  // namespace

void registerPacingBenchmarks() {
  for (Load load : {Load::Idle, Load::Sprite, Load::Demo}) {
    for (std::uint32_t rate : {0u, 60u}) {
      benchmark::RegisterBenchmark(("Pacing/" + std::string(nameOf(load)) + "/fps:" + std::to_string(rate)).c_str(),
                                   [load, rate](benchmark::State& state) { runPacing(state, load, rate); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
}

void printPacingSummary() {
  if (!findFigure("pacing/idle/0")) return;
  std::printf("\nProcessor time of a running Screen (all threads, %% of one processor; frames a second)\n");
  struct Goal {
    const char* label;
    const char* key;
    double bound;
  };
  Goal const goals[] = {
      {"idle, unpaced", "pacing/idle/0", 0.2},
      {"idle, 60 fps", "pacing/idle/60", 0.2},
      {"one sprite moving, unpaced", "pacing/sprite/0", -1},
      {"one sprite moving, 60 fps", "pacing/sprite/60", 1},
      {"the demo's scene, unpaced", "pacing/demo/0", -1},
      {"the demo's scene, 60 fps", "pacing/demo/60", 5},
  };
  for (const Goal& g : goals) {
    const double* busy = findFigure(g.key);
    const double* fps = findFigure(std::string(g.key) + "/fps");
    if (!busy) continue;
    std::printf("  %-32s %7.2f %%  %7.1f fps", g.label, *busy, fps ? *fps : 0.0);
    if (g.bound >= 0) std::printf("   goal <= %.1f %%%s", g.bound, *busy <= g.bound ? "" : "   (missed)");
    std::printf("\n");
  }
}

}  // namespace zelvor::bench
