// Process time, medians and the run's table of figures (benchmark thread
// only).
#include "bench/frame_timing.h"

#include <algorithm>
#include <cstddef>
#include <ctime>

namespace zelvor::bench {

Clock::duration processTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  // Converts to the steady clock's duration so callers can subtract two readings and pass the
  // result to milliseconds.
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  // For four values this is index 2, the upper of the two middle ones.
  auto const middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  // Places only the middle element, without a full sort; the copy taken by value keeps the
  // caller's order.
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

std::map<std::string, double>& figures() {
  // One table for the whole run, created on first use.
  static std::map<std::string, double> table;
  return table;
}

const double* findFigure(const std::string& name) {
  auto const found = figures().find(name);
  return found == figures().end() ? nullptr : &found->second;
}

}  // namespace zelvor::bench
