// The growth table of the scene benchmark: each scaled scene (growth_scene.h)
// through zelvor's Screen without a window, through zelvor's drawing
// operations alone, through Blend2D and through pixman, every case a
// benchmark of its own; after the run, the table, the goals' ratios per scene
// and how far Blend2D's frame lies from zelvor's. Benchmark thread only.
#pragma once

namespace zelvor::bench {

// Adds the cases to Google Benchmark's list, after those registered before.
void registerGrowthBenchmarks();

// Prints whatever of the table this run measured; nothing when none of it.
void printGrowthSummary();

}  // namespace zelvor::bench
