// Fixtures of the frame-cycle tests: a null window with its device context
// and a counter of frame callbacks the test's thread can wait for. Counters
// are shared between the render thread (which ticks them in callbacks) and
// the test's thread (which waits).
#pragma once

#include "pixels/rect.h"
#include "platform/null_window.h"
#include "platform/win32.h"
#include "render/sprite_drawer.h"
#include "tests/support/process_state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace zelvor::testing {

// Rectangles in one order whatever order they were presented in (drawing
// threads present in whatever order timing gives).
inline std::vector<Rect> sorted(std::vector<Rect> rects) {
  std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
    return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
  });
  return rects;
}

// A null window of the given client size and its device context.
class NullSurface {
 public:
  NullSurface(int width, int height) : window(null_window::createSurface(width, height)), dc(GetDC(window)) {}
  ~NullSurface() {
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
  NullSurface(const NullSurface&) = delete;
  NullSurface& operator=(const NullSurface&) = delete;

  std::vector<std::uint32_t> pixels() const { return null_window::pixels(window); }

  // The rectangles copied since the last call, sorted.
  std::vector<Rect> takeBlits() const {
    std::vector<Rect> blits;
    for (const RECT& r : null_window::takeBlits(window)) blits.push_back({r.left, r.top, r.right, r.bottom});
    return sorted(std::move(blits));
  }

  HWND const window;
  HDC const dc;
};

// The rectangles the next frame must present, sorted: every run of every
// band of a dirty drawer; none when it is clean.
inline std::vector<Rect> runsToPresent(const SpriteDrawer& drawer) {
  std::vector<Rect> runs;
  if (!drawer.isDirty()) return runs;
  for (std::int32_t b = 0; b < drawer.getBandCount(); ++b) {
    for (const Rect& run : drawer.dirtyRuns(b)) runs.push_back(run);
  }
  return sorted(std::move(runs));
}

class FrameCounter {
 public:
  void tick() {
    {
      std::lock_guard lock(mutex);
      ++frames;
    }
    changed.notify_all();
  }
  int count() const {
    std::lock_guard lock(mutex);
    return frames;
  }
  // False when the count is not reached within the time (a hung cycle fails
  // the test instead of hanging it).
  bool waitFor(int count, std::chrono::seconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return frames >= count; });
  }

 private:
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  int frames = 0;
};

}  // namespace zelvor::testing
