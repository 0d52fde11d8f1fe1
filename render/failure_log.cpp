// Keeping a Screen's failures; see failure_log.h.
#include "render/failure_log.h"

#include <utility>

namespace zelvor {

void FailureLog::record(std::exception_ptr failure) noexcept {
  // Copying an exception_ptr only counts a reference: nothing here throws.
  std::lock_guard const lock(mutex);
  if (failures.count == 0) failures.first = failure;
  failures.latest = std::move(failure);
  ++failures.count;
}

FrameFailures FailureLog::take() noexcept {
  std::lock_guard const lock(mutex);
  return std::exchange(failures, FrameFailures{});
}

void FailureLog::rethrowFirst() {
  FrameFailures const taken = take();
  if (taken.first) std::rethrow_exception(taken.first);
}

}  // namespace zelvor
