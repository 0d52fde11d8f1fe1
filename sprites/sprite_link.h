// What ties a sprite to the Screen that made it: the one lock every sprite
// call takes, which is the Screen's frame lock, and, while the Screen lives,
// the listener a change is told to (the render side's SpriteDrawer). A
// sprite knows nothing else of the render side, and the render side reads
// nothing of a sprite but the state it is handed with each change.
//
// Threads: any thread may take the lock; the render thread holds it for a
// whole frame, so a sprite call waits at most for the frame in progress.
// The listener is called with the lock held.
#pragma once

#include "runtime/critical_section.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace zelvor {

struct SpriteState;

// What kind of change a sprite reports: a move only (which may be drawn by
// shifting what was worked out for the old place), a new priority (the
// drawing order changes, the pixels drawn do not), or anything else about
// what it shows.
enum class SpriteChange { Position, Priority, Look };

class SpriteListener {
 public:
  // The sprite in `slot` now stands as `state`. Called with the frame lock
  // held. Never throws: whatever cannot be recorded now is made good before
  // the next frame is drawn.
  virtual void spriteChanged(std::uint32_t slot, const SpriteState& state, SpriteChange change) noexcept = 0;

 protected:
  SpriteListener() = default;
  ~SpriteListener() = default;
  SpriteListener(const SpriteListener&) = default;
  SpriteListener& operator=(const SpriteListener&) = default;
};

// A recursive lock that knows which thread holds it, so that a call that
// would wait for the render thread (stop, start, the Screen's destruction)
// can refuse a caller that holds the lock the render thread needs. Entering
// it again, as every sprite call in a frame callback does, costs a look at
// the holder and a count.
class FrameLock {
 public:
  void enter() {
    if (heldByCaller()) {
      ++depth;
      return;
    }
    section.enter();
    depth = 1;
    holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  void leave() {
    if (--depth > 0) return;
    holder.store(std::thread::id{}, std::memory_order_relaxed);
    section.leave();
  }
  // Exact for the calling thread: only it writes its own id here, and it
  // clears it before it lets go.
  bool heldByCaller() const { return holder.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

 private:
  CriticalSection section;
  std::atomic<std::thread::id> holder{};
  int depth = 0;  // the holder's own
};

class FrameLockGuard {
 public:
  explicit FrameLockGuard(FrameLock& lock) : lock(lock) { lock.enter(); }
  ~FrameLockGuard() { lock.leave(); }
  FrameLockGuard(const FrameLockGuard&) = delete;
  FrameLockGuard& operator=(const FrameLockGuard&) = delete;

 private:
  FrameLock& lock;
};

struct SceneLink {
  FrameLock lock;
  // Guarded by lock; null once the Screen is gone.
  SpriteListener* listener = nullptr;
};

}  // namespace zelvor
