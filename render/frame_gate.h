// The hand-off between the render thread and its workers around one frame.
//
// The render thread wakes its workers before it snapshots the scene, so
// that a worker's wake-up (tens of microseconds when its processor has gone
// idle, on a virtual machine) overlaps the snapshot instead of adding to the
// frame; a woken worker waits at the gate until the bands are ready. After
// drawing its own share, the render thread waits for the workers' last
// bands, a few microseconds at most. Both waits poll first and sleep only
// after a while: a thread that sleeps comes back through the scheduler,
// which costs more than drawing a band.
//
// Threads: close, addShare and open belong to the render thread; a worker
// calls waitUntilOpen and then shareDone once per frame it was woken for.
// Opening the gate publishes the frame (records and bands) to the workers.
#pragma once

#include "runtime/event.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zelvor {

class FrameGate {
 public:
  // No polling on a single processor, where it would only hold up the
  // thread polled for.
  FrameGate();
  FrameGate(const FrameGate&) = delete;
  FrameGate& operator=(const FrameGate&) = delete;

  // While no worker is inside a frame: shuts the gate and forgets the shares.
  void close();
  // One more woken worker whose share the frame waits for.
  void addShare() { sharesLeft.fetch_add(1, std::memory_order_relaxed); }
  // Lets the woken workers in; drawable = false when the frame failed before
  // its bands were ready, and they draw nothing. Does not throw: a worker
  // that missed the event's wake-up sees the gate at its next look, within a
  // millisecond.
  void open(bool drawable) noexcept;
  bool isOpen() const { return state.load(std::memory_order_acquire) != State::shut; }

  // Worker: waits for open; true when the frame's bands may be drawn.
  bool waitUntilOpen();
  // Worker: its share is over and it reads nothing more of the frame.
  void shareDone() { sharesLeft.fetch_sub(1, std::memory_order_release); }
  // Render thread: polls until every added share is done; false when the
  // polling time ran out first (the caller then sleeps on the workers' done
  // events, which remain the authority).
  bool pollUntilSharesDone() const;

 private:
  enum class State { shut, drawable, abandoned };

  std::atomic<State> state{State::shut};
  // Signed: a worker may finish before its share is added.
  std::atomic<std::int32_t> sharesLeft{0};
  Event opened;
  // How long either side polls before it sleeps.
  std::chrono::nanoseconds const polling;
};

}  // namespace zelvor
