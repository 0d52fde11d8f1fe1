// When a thread of the frame cycle watches for another's signal instead of
// going to sleep at once, and for how long: the one place that decides it.
//
// A sleeping thread comes back through the scheduler, which on the virtual
// machines we measured costs 40 to 50 µs when its processor has gone idle,
// more than drawing a band; a thread that watches a word for a few
// microseconds costs its processor nothing else. So the waits that end
// within microseconds watch first, and those that may last a pause sleep.
// On a single processor watching would only keep the awaited thread from
// running, and nothing watches.
//
// Pure functions and constants; any thread.
#pragma once

#include "platform/win32.h"

#include <chrono>
#include <cstdint>

namespace zelvor::spin {

// How long a woken drawing thread watches for the frame to open, and the
// render thread for the drawing threads' last bands: a little over a wake-up
// from an idle processor (40 to 50 µs, above), and some ten times the band
// of the demonstration's scene.
inline constexpr std::chrono::microseconds handOffWatch{100};

// A frame that reports fewer pixels than this is drawn by the render thread
// alone: waking a worker, and watching for its share to end, costs some
// 50 to 80 µs (more than drawing 64 Ki pixels of small sprites), and
// processor time that a paced Screen should not spend on a few sprites.
inline constexpr std::uint64_t drawAloneBelowPixels = 64 * 1024;

// How many times a drawing thread tries the presentation lock before it
// sleeps on it: the lock is held for one copy to the window, a few
// microseconds at most (about 1000 tries).
inline constexpr DWORD presentLockTries = 1000;

// The processors this process may run on (bit n: processor n; at least
// one). Read it before a thread pins itself: on Linux it is the calling
// thread's own affinity, which a new thread inherits from its creator.
DWORD_PTR usableProcessors();

// How long a hand-off is watched on a machine with the given mask of usable
// processors: handOffWatch, or nothing on a single processor.
std::chrono::nanoseconds handOffWatchFor(DWORD_PTR processors);

// Calls ready() until it returns true or `limit` has passed, pausing the
// processor between calls, and returns its last answer.
template <class Ready>
bool watchUntil(Ready&& ready, std::chrono::nanoseconds limit) {
  if (ready()) return true;
  if (limit <= std::chrono::nanoseconds::zero()) return false;
  auto const deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The clock is read once per handful of looks: it costs more than one.
    for (int i = 0; i < 16; ++i) {
      YieldProcessor();
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return ready();
  }
}

}  // namespace zelvor::spin
