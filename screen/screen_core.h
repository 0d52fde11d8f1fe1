// What a Screen is made of, seen only by the frame cycle and the project's
// own tests: the sprite registry, the drawer, the callbacks and their lock,
// the presenter and the render thread.
//
// The owner's thread makes and destroys it (through the Screen); the render
// thread runs the frame cycle over it holding frameLock; every other use of
// the registry and the drawer holds frameLock too.
#pragma once

#include "render/sprite_drawer.h"
#include "render/sprite_manager.h"
#include "runtime/critical_section.h"
#include "runtime/thread.h"
#include "screen/frame_presenter.h"
#include "screen/screen.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zelvor {

// The latest failure of the frame cycle, kept for the Screen's owner. The
// drawing threads and the render thread record; any thread takes.
class FailureLog {
 public:
  void record(std::exception_ptr failure) {
    std::lock_guard lock(mutex);
    latest = std::move(failure);
  }
  std::exception_ptr take() {
    std::lock_guard lock(mutex);
    return std::exchange(latest, nullptr);
  }

 private:
  std::mutex mutex;
  std::exception_ptr latest;
};

struct ScreenCore {
  // For a device context (or none), and for the client's memory given by
  // pointer; the Screen has checked the sizes and options.
  ScreenCore(Screen& screen, HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options);
  ScreenCore(Screen& screen, const SectionRows& clientMemory, std::int32_t width, std::int32_t height,
             const ScreenOptions& options);

  Screen& screen;  // what the frame callbacks are given
  HDC const dc;    // null for memory given by pointer
  std::int32_t const width;
  std::int32_t const height;
  ScreenOptions const options;
  std::shared_ptr<SpriteManager> const spriteManager;
  std::shared_ptr<SpriteDrawer> const spriteDrawer;
  std::vector<FrameCallback> frameCallbacks;
  // Held by the render thread for a whole frame, callbacks included; taken
  // by every change of the scene from outside the frame. Recursive, so a
  // callback may create sprites.
  CriticalSection frameLock;
  FramePresenter presenter;
  // Written by the render thread and read by frame callbacks, both under
  // frameLock.
  std::chrono::steady_clock::duration lastDrawTime{};
  // The thread that runs the frame cycle, while it runs.
  std::atomic<std::thread::id> renderThreadId{};
  FailureLog failures;
  Thread renderThread;

 private:
  ScreenCore(Screen& screen, HDC dc, const SectionRows* clientMemory, std::int32_t width, std::int32_t height,
             const ScreenOptions& options);
};

// A Screen's core, for the frame cycle and the tests.
ScreenCore& coreOf(Screen& screen);
const ScreenCore& coreOf(const Screen& screen);

// How tall a Screen's bands are. A band is what one drawing thread draws at a
// time, and a sprite is drawn once for every band it reaches: taller bands
// cost fewer drawing calls (a 16-row sprite is drawn in 2.5 calls on average
// with bands of 10 rows, in 1.2 with bands of 64), while a band must still
// fit a processor's cache beside the sprites' pictures, and a frame needs
// some bands per drawing thread to share them evenly. About 256 KiB of
// pixels measured best from 800 to 3840 pixels wide: 64 rows at 800, 16 at
// 3840 (against 10 and 2 with bands of 32 KiB, which cost the scenes of
// 90,000 small sprites about half their time).
inline constexpr std::uint32_t bandBytes = 256 * 1024;
inline constexpr std::uint32_t maxBandRows = 128;

// The rows per band of a Screen of that width: the power of two of rows of
// pixels that fits in bandBytes, from 1 to maxBandRows.
std::uint32_t bandRowsFor(std::int32_t width);

}  // namespace zelvor
