// The usable processors, read from the system; see spin_policy.h.
#include "render/spin_policy.h"

#include <bit>

namespace zelvor::spin {

DWORD_PTR usableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return process;
}

std::chrono::nanoseconds handOffWatchFor(DWORD_PTR processors) {
  return std::popcount(processors) > 1 ? std::chrono::nanoseconds(handOffWatch) : std::chrono::nanoseconds::zero();
}

}  // namespace zelvor::spin
