// The failures of a Screen's frames, kept for its owner: the first and the
// latest since they were last taken, and how many. The drawing threads and
// the thread that runs the frames record; any thread takes.
#pragma once

#include "screen/screen.h"

#include <exception>
#include <mutex>

namespace zelvor {

class FailureLog {
 public:
  void record(std::exception_ptr failure) noexcept;
  FrameFailures take() noexcept;
  // Rethrows the first failure recorded since the last take, if any, and
  // forgets them all.
  void rethrowFirst();

 private:
  std::mutex mutex;
  FrameFailures failures;
};

}  // namespace zelvor
