// Screen: the rendering object a program holds. It owns the sprites, the
// areas to redraw, the frame callbacks and the render thread, creates
// sprites, and shows finished frames in the window of its device context or
// draws them into memory of its client's: a DIB section, or pixels given by
// pointer.
//
// Threads: the thread that owns the Screen (normally the window's)
// constructs and destroys it and calls start, stop, renderFrame and
// addFrameCallback. Once started, the render thread runs the frame cycle: it
// and the Screen's other drawing threads draw and present what changed, then
// the render thread calls the frame callbacks, then it pauses (1 ms, or
// until the next frame is due at the rate ScreenOptions asks for). With no
// callback that asks to be called every frame, a render thread with nothing
// to draw sleeps until something is changed. The
// scene (its sprites, and the calls that make, find and remove them, and
// invalidateAll) may be used from any thread at any time: each call takes
// the scene lock, which the render thread holds for a whole frame, so a call
// waits at most for the frame in progress, and a frame callback's calls do
// not wait at all. A SceneLock holds the scene for a batch of changes that
// must show in the same frame.
//
// To stop cleanly: stop() (or destroy the Screen) from the owner's thread;
// the frame in progress and its callbacks finish first, the changes they made
// are drawn, and no thread of the Screen runs afterwards. Never from a frame
// callback, nor while the calling thread holds a SceneLock.
#pragma once

#include "../image/image.h"
#include "../pixels/colour.h"
#include "../pixels/rect.h"
#include "../platform/win32.h"
#include "../runtime/api.h"
#include "pixel_memory.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace zelvor {

class FillRectSprite;
class ImageSprite;
class ISprite;
class Screen;

// Called on the render thread, with the scene lock held; returning true
// removes it. Calling an empty one throws std::bad_function_call.
using FrameCallback = std::function<bool(Screen&)>;

// When a frame callback is called: after every cycle of the render thread,
// whether anything was drawn or not (a program that animates from its
// callback: the render thread never sleeps while one is registered), or
// only after a frame that drew something (a program that changes its
// sprites itself and wants to see each frame: the render thread sleeps
// while nothing changes).
enum class FrameCallbackRuns : std::uint8_t { EveryFrame, AfterDrawnFrames };

// Which way up the rows of a client's DIB section lie in memory (Windows
// tells no program): learnt from its pixels, or as the client says.
enum class SectionRowOrder : std::uint8_t { Find, TopDown, BottomUp };

// How a Screen draws: chosen by its owner when it is made.
struct ScreenOptions {
  // The threads that draw each frame, the render thread among them: 0 for
  // one per processor this process may use, else 1 to maxDrawingThreads.
  std::uint32_t drawingThreads = 0;
  static constexpr std::uint32_t maxDrawingThreads = 64;
  // Whether each drawing thread keeps to a processor of its own: a scheduler
  // that packs work onto few processors (as some virtual machines' do)
  // otherwise runs a woken drawing thread on its waker's processor, and the
  // two take turns instead of drawing at once.
  bool pinThreads = true;
  // For a memory device context holding a DIB section of the client's: which
  // way up the section's rows lie. Find learns it from the section's pixels,
  // reading them only, and refuses a section whose picture reads the same
  // either way up, as a fresh all-zero one does (see the constructor).
  // TopDown and BottomUp say it; pixels that show otherwise are refused.
  // Nothing else reads it.
  SectionRowOrder sectionRowOrder = SectionRowOrder::Find;
  // At most this many frames a second, each started when its time is due:
  // 0 (the default) for no limit, a 1 ms pause after each frame instead.
  std::uint32_t framesPerSecond = 0;
  static constexpr std::uint32_t maxFramesPerSecond = 1000;
};

// The failures of the frame cycle since they were last taken: what a frame
// callback threw (anything, std::exception or not), a band that could not
// be drawn. first and latest are null when count is 0, and the same failure
// when it is 1.
struct FrameFailures {
  std::exception_ptr first;
  std::exception_ptr latest;
  std::uint64_t count = 0;
};

class ZELVOR_API Screen {
 public:
  // The library's own part of a Screen, defined inside it.
  struct Core;

  // Starts no thread and draws nothing. The Screen draws its width × height
  // frame for the device context it is given:
  // - a window's (GetDC): into a DIB section of its own, whose changed parts
  //   each frame copies to the window (or, where the system gives no
  //   section, through band images copied with StretchDIBits);
  // - a memory device context holding a DIB section of the client's
  //   (CreateCompatibleDC(nullptr), CreateDIBSection of 32 bits per pixel,
  //   BI_RGB, top-down or bottom-up, at least width × height, SelectObject):
  //   straight into the section's top-left width × height pixels, copying
  //   nothing anywhere; the rest of a larger section is never touched;
  // - none (null): into band images that go nowhere.
  // A memory device context whose bitmap is anything else (nothing selected,
  // a bitmap that is not a DIB section, another pixel format, too small)
  // makes the constructor throw Exception, saying which (a 24-bit section:
  // "... 24 bits per pixel ..."). A handle that names no device context (a
  // made-up, released or deleted one, or another kind of object) throws
  // std::invalid_argument.
  //
  // Which way up the section's rows lie, which GetObject does not tell, the
  // constructor learns without writing a pixel: it flushes the calling
  // thread's GDI drawing (GdiFlush), then looks for a pixel whose colour
  // differs between memory rows r and rows - 1 - r and asks the context
  // (GetPixel, so the context's pixel (0, 0) must be the picture's, as in
  // the default mapping) which of the two it shows in picture row r. A
  // section whose picture reads the same either way up (a fresh all-zero
  // one, one colour, rows mirrored) cannot tell: unless
  // options.sectionRowOrder says the order, the constructor throws Exception
  // naming that option. One that says an order its pixels contradict throws
  // Exception too. A one-row section needs neither.
  //
  // Drawing into the client's memory (a section here, or PixelMemory below),
  // a frame's pixels are complete when the frame callbacks run: on the
  // render thread, after every drawing thread has finished the frame and
  // before the next begins. They are complete again once stop has returned,
  // showing every change made before, and once renderFrame has returned.
  // Read them there, or while holding a SceneLock: at any other time while
  // the render thread runs, the drawing threads may be writing them. A frame
  // redraws only what changed, so what the client writes into the frame
  // itself stays until a change there is drawn over it.
  //
  // The device context, and a memory context's section, stay the caller's:
  // the section must stay selected, and both must live, until the Screen is
  // gone.
  //
  // A size without pixels, or one whose frame could not be addressed (each
  // side at most maxSide pixels, and at most 2 GiB of 4-byte pixels), and
  // options out of range throw std::invalid_argument.
  Screen(HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options = {});
  // Draws into memory the client gives by pointer (pixel_memory.h), on every
  // system and without a device context: straight into its memory.width ×
  // memory.height pixels, copying nothing anywhere, and never touching a
  // byte outside them (a longer pitch's padding). Its pixels are complete at
  // the moments said above. getDC() gives null. Null pixels, |pitch| below
  // width × 4, and the sizes and options the constructor above refuses throw
  // std::invalid_argument. The memory stays the caller's and must stay valid
  // until the Screen is gone.
  explicit Screen(const PixelMemory& memory, const ScreenOptions& options = {});
  static constexpr std::int32_t maxSide = 32767;
  // Stops a running render thread before anything else goes; the Screen's
  // sprites live on as long as the program holds them, stored but never
  // drawn. Destroyed by its own frame callback, or by a thread that holds
  // its SceneLock, where nothing could be stopped or freed safely, it ends
  // the process with one line on standard error.
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Both wait for a frame in progress (they take the scene lock). The new
  // sprite is registered, hidden: nothing changes on screen until it is
  // shown.
  std::shared_ptr<ImageSprite> createImageSprite(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t priority,
                                                 std::shared_ptr<IImage> image);
  std::shared_ptr<FillRectSprite> createFillRectSprite(std::int32_t id, const Rect& rect, std::int32_t priority,
                                                       const Colour& colour);

  // Takes one of this Screen's sprites out: the next frame redraws its area
  // without it, and it costs no frame anything from then on. Calls on it
  // later store what they are given and report nothing; removing it again
  // does nothing. Waits for a frame in progress. A null sprite, or one of
  // another Screen, throws std::invalid_argument.
  void removeSprite(const std::shared_ptr<ISprite>& sprite);

  // The first sprite with that id in drawing order, or empty. Waits for a
  // frame in progress.
  std::shared_ptr<ISprite> findSprite(std::int32_t id) const;

  // Only while no render thread runs (the render thread reads the list
  // without a lock): otherwise it throws std::logic_error. An empty callback
  // fails every frame it is called in (see takeFailures).
  void addFrameCallback(FrameCallback callback, FrameCallbackRuns runs = FrameCallbackRuns::EveryFrame);

  // start stops a running render thread first, and returns once the new
  // one is ready to draw; it throws what kept it from being made or from
  // making its drawing threads (Win32Exception, std::bad_alloc). stop does
  // nothing when none runs; otherwise it returns once the render thread has
  // finished its frame and its callbacks and drawn every change made before
  // stop returns. Called from the render thread (a frame callback), or while
  // the calling thread holds a SceneLock, where they would wait for
  // themselves, both throw std::logic_error.
  void start();
  void stop();

  // A frame on demand, for a Screen whose render thread does not run
  // (offline rendering, tests, a program with a loop of its own): draws and
  // presents what changed now, with the Screen's drawing threads (the
  // calling thread among them), and returns when the frame is complete in
  // memory and presented. It runs no frame callbacks and does not pause.
  // Throws std::logic_error while the render thread runs, and what kept a
  // band from being drawn (the rest of the frame is drawn all the same).
  void renderFrame();

  // The failures of the frame cycle not yet taken (see FrameFailures): a
  // frame callback that threw (the callbacks after it wait for the next
  // frame), or a band that could not be drawn (the frame goes on without
  // it). Taking them clears them. Any thread.
  FrameFailures takeFailures();
  // The latest of them, or null; clears them all.
  std::exception_ptr takeFailure();

  // Marks the whole screen dirty; the next frame redraws every band.
  void invalidateAll();

  std::int32_t getWidth() const;
  std::int32_t getHeight() const;
  // The device context the Screen was made for; null for PixelMemory.
  HDC getDC() const;

  // How long the last frame that drew anything took on the thread that ran
  // it, from its first step to its last: reading what changed, waking the
  // other drawing threads, drawing and presenting every dirty band. Read by
  // frame callbacks, or while holding a SceneLock; zero before the first.
  std::chrono::steady_clock::duration getLastDrawTime() const;

 private:
  std::unique_ptr<Core> core;
};

// Holds a Screen's scene for a batch of changes: from any thread, no frame is
// drawn while it is held, so that all the changes show in the same frame, and
// each sprite call inside only enters again a lock its thread holds. Taking
// it waits at most
// for the frame in progress; frame callbacks hold it already. The thread
// that holds it must not stop, start or destroy the Screen (they would wait
// for a frame that waits for this lock). The Screen must outlive it.
class ZELVOR_API SceneLock {
 public:
  explicit SceneLock(Screen& screen);
  ~SceneLock();
  SceneLock(const SceneLock&) = delete;
  SceneLock& operator=(const SceneLock&) = delete;

 private:
  Screen::Core& core;
};

}  // namespace zelvor
