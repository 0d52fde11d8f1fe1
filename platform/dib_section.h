// The memory behind a DIB section, as the backends see it. Private to
// platform/.
//
// A section's pixels live either in ordinary memory or in memory the window
// system reads directly (an MIT-SHM segment on X11); the backend that made
// the memory is the one that knows how to hand it to its windows, and its
// destructor waits until the window system has finished reading it.
#pragma once

#include <cstddef>

namespace zelvor::platform {

class SectionMemory {
 public:
  virtual ~SectionMemory() = default;
  SectionMemory(const SectionMemory&) = delete;
  SectionMemory& operator=(const SectionMemory&) = delete;

  std::byte* bits() const { return bits_; }

 protected:
  explicit SectionMemory(std::byte* bits) : bits_(bits) {}

 private:
  std::byte* bits_;
};

// Waits until the window system has finished reading every section put
// before the call (GdiFlush). Any thread.
void waitForSectionReads();

}  // namespace zelvor::platform
