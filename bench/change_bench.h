// Frames that change little in large scenes, and what a sprite call costs:
// the scene benchmark's cases for how a frame's cost follows what changed,
// not how many sprites there are. Benchmark thread only.
#pragma once

namespace zelvor::bench {

// Adds the cases to Google Benchmark's list, after those registered before.
void registerChangeBenchmarks();

// Prints whatever of them this run measured, with the goals' ratios.
void printChangeSummary();

}  // namespace zelvor::bench
