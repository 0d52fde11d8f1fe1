// Screen: the rendering object the application holds. It owns the sprites
// (through the SpriteManager), the dirty bands (the SpriteDrawer), the frame
// callbacks and the render thread, creates sprites, and copies finished bands
// to the window.
//
// Threads: the owner's thread (normally the window's) constructs and
// destroys it and calls start, stop, addFrameCallback, sprite creation and
// invalidateAll; the render thread runs the frame cycle and the callbacks
// under frameLock; render workers claim bands under bandLock and present them
// under presentLock. frameLock is recursive, so a callback may create sprites.
//
// Where the system gives one, the Screen keeps its frame in a DIB section
// (FrameSection): drawing threads draw each band straight into the section's
// rows and present it with BitBlt, and the window system reads the pixels
// where they were drawn. Otherwise each drawing thread draws into a band
// image of its own, copied to the window with StretchDIBits.
#pragma once

#include "../image/image.h"
#include "../pixels/colour.h"
#include "../pixels/rect.h"
#include "../platform/win32.h"
#include "../runtime/api.h"
#include "../runtime/critical_section.h"
#include "../runtime/thread.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zelvor {

class FillRectSprite;
class FrameSection;
class ImageSprite;
class Screen;
class SpriteDrawer;
class SpriteManager;

// Called once per frame on the render thread, under frameLock; returning true
// removes it. Calling an empty one throws std::bad_function_call.
using FrameCallback = std::function<bool(Screen&)>;

class ZELVOR_API Screen {
 public:
  // Tries before a drawing thread that finds bandLock or presentLock taken
  // sleeps: some tens of microseconds, longer than one band's copy.
  static constexpr DWORD handOffSpinCount = 1000;

  // Starts no thread and draws nothing. The device context stays the
  // caller's: release it only after the Screen is gone.
  Screen(HDC dc, std::int32_t width, std::int32_t height);
  // Stops a running render thread before any member goes.
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Both wait for a frame in progress (frameLock). The new sprite is
  // registered, hidden: nothing changes on screen until it is shown.
  std::shared_ptr<ImageSprite> createImageSprite(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t priority,
                                                 std::shared_ptr<IImage> image);
  std::shared_ptr<FillRectSprite> createFillRectSprite(std::int32_t id, const Rect& rect, std::int32_t priority,
                                                       const Colour& colour);

  // Only while no render thread runs: the list is read without a lock.
  void addFrameCallback(FrameCallback callback);

  // start stops a running render thread first, and throws Win32Exception
  // when the new one cannot be created. stop does nothing when none runs and
  // never throws (see Thread::stop). Neither may be called from the render
  // thread or a callback.
  void start();
  void stop();

  // Marks the whole screen dirty; the next frame redraws every band.
  void invalidateAll();

  std::shared_ptr<SpriteManager> getSpriteManager() const { return spriteManager; }
  std::shared_ptr<SpriteDrawer> getSpriteDrawer() const { return spriteDrawer; }
  std::int32_t getWidth() const { return width; }
  std::int32_t getHeight() const { return height; }
  HDC getDC() const { return dc; }

  // The frame cycle's side of the Screen (render thread and workers).
  CriticalSection& getFrameLock() { return frameLock; }
  std::vector<FrameCallback>& getFrameCallbacks() { return frameCallbacks; }
  // Render thread, under frameLock, while every worker waits for its start:
  // the drawer of the frame and how many threads will draw its bands.
  // Drawing in place, it first waits until the window system has finished
  // reading the previous frame's rows from the section.
  void setCurrentDrawer(std::shared_ptr<SpriteDrawer> drawer, std::uint32_t drawingThreads = 1);
  // Workers: the render thread keeps it alive while they draw.
  SpriteDrawer* getCurrentDrawer() const { return currentDrawer.get(); }
  // Drawing threads, under bandLock: the next band of the current frame for
  // drawing thread `drawingThread` (0 for the render thread), or the band
  // count when none is left; every band is handed out once. Each drawing
  // thread starts on a range of bands of its own, the same every frame, so
  // that the rows it draws and the records it reads are those its
  // processor's cache kept from the last frame (two threads drew a frame for
  // a window about 15 % faster this way than taking the bands in turn); once
  // its range is done it takes the last band of the range with the most left
  // (the first of equals).
  std::int32_t claimNextBand(std::uint32_t drawingThread = 0);
  CriticalSection& getPresentLock() { return presentLock; }
  // Workers, holding presentLock: copies rect (client coordinates) of a band
  // image whose row 0 is client row bandTop to the window.
  void presentBand(IImage& bandImage, const Rect& rect, std::int32_t bandTop);

  // Whether the frame lives in a DIB section (see above); fixed at
  // construction.
  bool drawsInPlace() const { return frameSection != nullptr; }
  // Drawing in place, any thread: the section's client rows bandTop ..
  // bandTop + rows - 1 (the rows that remain, if fewer) as an image as wide
  // as the screen, row 0 = client row bandTop. It is valid while the Screen
  // lives.
  Image sectionRows(std::int32_t bandTop, std::int32_t rows) const;
  // Drawing in place, holding presentLock: copies rect (client coordinates)
  // of the section to the window.
  void presentSectionRect(const Rect& rect);

  // How long the last frame that drew anything took on the render thread,
  // from choosing the drawer to endFrame: snapshot, waking the workers,
  // drawing and presenting every dirty band. Written by the render thread and
  // read by frame callbacks, both under frameLock; zero before the first.
  std::chrono::steady_clock::duration getLastDrawTime() const { return lastDrawTime; }
  void setLastDrawTime(std::chrono::steady_clock::duration time) { lastDrawTime = time; }

 private:
  HDC dc;
  std::int32_t width;
  std::int32_t height;
  std::shared_ptr<SpriteManager> spriteManager;
  std::shared_ptr<SpriteDrawer> spriteDrawer;
  std::vector<FrameCallback> frameCallbacks;
  Thread renderThread;
  CriticalSection frameLock;
  std::shared_ptr<SpriteDrawer> currentDrawer;
  // Both locks are held for one band's claim or copy, microseconds at most,
  // by drawing threads that are running: spinning beats sleeping. The
  // drawing threads write them for every band, so each has a cache line of
  // its own (the ranges share bandLock's, which guards them), away from the
  // members they only read: one thread's claim or copy then never takes from
  // the others a line they are reading. Two drawing threads took some 25 %
  // longer per band with all of them on one line.
  static constexpr std::size_t cacheLineBytes = 64;
  alignas(cacheLineBytes) CriticalSection bandLock{handOffSpinCount};
  // The bands [next, end) of each drawing thread's range not yet handed out.
  struct BandRange {
    std::int32_t next;
    std::int32_t end;
  };
  std::vector<BandRange> bandRanges;
  alignas(cacheLineBytes) CriticalSection presentLock{handOffSpinCount};
  alignas(cacheLineBytes) std::chrono::steady_clock::duration lastDrawTime{};
  // Null when the system gave no section.
  std::unique_ptr<FrameSection> frameSection;
};

// The band height the Screen asks of its drawer: the rows of 4-byte pixels
// that fit in 32768 bytes (10 at a width of 800); 0 above 8192 pixels, where
// the drawer falls back to single rows.
ZELVOR_API std::uint32_t requestedBandRows(std::int32_t width);

}  // namespace zelvor
