// The demonstration's own scene for the benchmarks that measure it.
// Benchmark thread only.
#pragma once

#include "app/flake.h"
#include "screen/screen.h"

#include <vector>

namespace zelvor::bench {

// Builds the scene with the application's buildSceneSprites from the pictures
// the build generates, on a thread of its own whose generator starts where
// the demonstration's does, so that every call gives the same scene. Returns
// the flakes, which the ordinary frames move.
std::vector<Flake> buildDemoScene(Screen& screen);

}  // namespace zelvor::bench
