// What a running Screen costs the processors when little or nothing
// changes: the scene benchmark's cases for the idle and paced render loop.
// Benchmark thread only.
#pragma once

namespace zelvor::bench {

// Adds the cases to Google Benchmark's list, after those registered before.
void registerPacingBenchmarks();

// Prints whatever of them this run measured, with the goals.
void printPacingSummary();

}  // namespace zelvor::bench
