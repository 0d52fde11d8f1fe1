// Running a Screen's real frame cycle for a benchmark: the times of its
// frames as the render thread measured them.
// The benchmark's thread starts and stops the Screen and waits for frames; the
// update runs on the render thread, in the frame callback.
#pragma once

#include "bench/frame_timing.h"
#include "screen/screen.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zelvor::bench {

// The options of a Screen drawing with that many threads: the render thread
// itself and count - 1 workers.
inline ScreenOptions drawingWith(std::uint32_t count) { return {.drawingThreads = count}; }

struct ScreenFrames {
  std::vector<double> drawMs;     // each frame, from choosing the drawer to endFrame
  std::vector<double> cycleMs;    // from one frame callback's start to the next one's
  Clock::duration processTime{};  // of the whole process over those frames
};

// Starts the Screen, which already holds its scene, and stops it after one
// frame per benchmark iteration (each
// iteration's manual time is the frame's), once warmUp frames have passed.
// Every frame callback first records the last frame's time, then calls
// update (render thread, frameLock held). Once per Screen: the callback it
// adds refers to this call's locals and stays with the Screen.
ScreenFrames runScreenFrames(benchmark::State& state, Screen& screen, const std::function<void(Screen&)>& update,
                             int warmUp = 5);

}  // namespace zelvor::bench
