#include "render/worker_count_settable.h"

#include "render/worker_count.h"

#include <atomic>

namespace zelvor {

namespace {
// Written on the caller's thread, read on the render thread.
std::atomic<std::uint32_t> workerCount{1};
}  // namespace

std::uint32_t renderWorkerCount() { return workerCount.load(); }

void setRenderWorkerCount(std::uint32_t count) { workerCount.store(count); }

}  // namespace zelvor
