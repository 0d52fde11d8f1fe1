// For programs that link zelvor_workers_settable, the tests and benchmarks:
// renderWorkerCount() gives whatever was last set here (1 at first), so one
// program can run the frame cycle with 1, 2, 3 or 8 drawing threads. Set it
// before Screen::start: the render loop reads it at every start, on the
// render thread.
#pragma once

#include <cstdint>

namespace zelvor {

void setRenderWorkerCount(std::uint32_t count);

}  // namespace zelvor
