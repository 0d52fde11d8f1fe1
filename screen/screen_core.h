// What a Screen is made of, seen only by the frame cycle and the project's
// own tests: the scene (sprites, their registry and drawer, and the scene
// lock), the callbacks, the presenter, the failures and the render thread.
//
// The owner's thread makes and destroys it (through the Screen); the render
// thread runs the frame cycle over it holding the scene lock; every other
// use of the scene holds the lock too.
#pragma once

#include "render/drawing_threads.h"
#include "render/failure_log.h"
#include "render/sprite_scene.h"
#include "runtime/event.h"
#include "runtime/thread.h"
#include "screen/frame_presenter.h"
#include "screen/screen.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace zelvor {

using ScreenCore = Screen::Core;

struct Screen::Core {
  // For a device context (or none), and for the client's memory given by
  // pointer; the Screen has checked the sizes and options.
  Core(Screen& screen, HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options);
  Core(Screen& screen, const SectionRows& clientMemory, std::int32_t width, std::int32_t height,
       const ScreenOptions& options);

  // The Core of a Screen, for the frame cycle and the tests.
  static Core& of(Screen& screen) { return *screen.core; }
  static const Core& of(const Screen& screen) { return *screen.core; }

  Screen& screen;  // what the frame callbacks are given
  HDC const dc;    // null for memory given by pointer
  std::int32_t const width;
  std::int32_t const height;
  ScreenOptions const options;
  // Set when the scene goes from clean to dirty: a render thread with
  // nothing to do sleeps on it. Made before the scene and gone after it, as
  // the scene's drawer sets it.
  Event sceneChanged;
  SpriteScene scene;
  struct Callback {
    FrameCallback callback;
    FrameCallbackRuns runs;
  };
  std::vector<Callback> frameCallbacks;
  FramePresenter presenter;
  // Written by whoever runs a frame and read by frame callbacks, both under
  // the scene lock.
  std::chrono::steady_clock::duration lastDrawTime{};
  // The thread that runs the frame cycle, while it runs.
  std::atomic<std::thread::id> renderThreadId{};
  // The render thread's cycles since it started; the tests count them.
  std::atomic<std::uint64_t> cycles{0};
  FailureLog failures;
  // The drawing threads of frames on demand, made by the first and kept
  // until the render thread starts (which has its own) or the Screen goes.
  std::unique_ptr<DrawingThreads> onDemand;
  Thread renderThread;

  FrameLock& lock() const { return scene.lock(); }

 private:
  Core(Screen& screen, HDC dc, const SectionRows* clientMemory, std::int32_t width, std::int32_t height,
       const ScreenOptions& options);
};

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
