// Screen: construction, sprite factories, frames on demand and render-thread
// control; see screen.h for the threads involved and screen_core.h for what
// it is made of.
#include "screen/screen.h"

#include "render/render_loop.h"
#include "render/spin_policy.h"
#include "runtime/exception.h"
#include "screen/screen_core.h"
#include "sprites/sprite_core.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace zelvor {

std::uint32_t bandRowsFor(std::int32_t width) {
  if (width <= 0) return maxBandRows;
  // Rows of 4-byte pixels that fit in bandBytes, rounded down to a power of
  // two; a screen wider than bandBytes / 4 pixels gets single rows.
  std::uint32_t const fitting = bandBytes / 4 / static_cast<std::uint32_t>(width);
  return std::clamp(std::bit_floor(fitting), 1u, maxBandRows);
}

Screen::Core::Core(Screen& screen, HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options)
    : Core(screen, dc, nullptr, width, height, options) {}

Screen::Core::Core(Screen& screen, const SectionRows& clientMemory, std::int32_t width, std::int32_t height,
                   const ScreenOptions& options)
    : Core(screen, nullptr, &clientMemory, width, height, options) {}

Screen::Core::Core(Screen& screen, HDC dc, const SectionRows* clientMemory, std::int32_t width, std::int32_t height,
                   const ScreenOptions& options)
    : screen(screen),
      dc(dc),
      width(width),
      height(height),
      options(options),
      scene(width, height, bandRowsFor(width)),
      presenter(clientMemory ? FramePresenter(*clientMemory, width, height)
                             : FramePresenter(dc, width, height, options.sectionRowOrder)) {
  scene.getDrawer().setDirtySignal(&sceneChanged);
}

namespace {

[[noreturn]] void refuse(const char* what, const char* method) {
  throw std::invalid_argument(std::string(what) + " in " + method + " method.");
}

// Checked before anything is made: a size the frame cannot have, or options
// out of range, would otherwise make a Screen that draws nothing or cannot
// be drawn.
const ScreenOptions& checked(std::int32_t width, std::int32_t height, const ScreenOptions& options) {
  constexpr const char* method = "zelvor::Screen::Screen";
  if (width <= 0 || height <= 0) refuse("Screen size without pixels", method);
  if (width > Screen::maxSide || height > Screen::maxSide ||
      std::int64_t{width} * height * 4 > std::numeric_limits<std::int32_t>::max()) {
    refuse("Screen size too large", method);
  }
  if (options.drawingThreads > ScreenOptions::maxDrawingThreads) refuse("Too many drawing threads", method);
  if (options.framesPerSecond > ScreenOptions::maxFramesPerSecond) refuse("Too many frames a second", method);
  return options;
}

// The client's memory as the frame's rows, checked as the sizes and options
// are first: a pitch shorter than a row would have the drawing threads
// write one row over the next.
SectionRows rowsOf(const PixelMemory& memory, const ScreenOptions& options) {
  constexpr const char* method = "zelvor::Screen::Screen";
  checked(memory.width, memory.height, options);
  if (memory.pixels == nullptr) refuse("No pixels given", method);
  std::int64_t const rowBytes = std::int64_t{memory.width} * 4;
  if (std::abs(std::int64_t{memory.pitch}) < rowBytes) {
    throw std::invalid_argument(formatMessage("Pitch of %d bytes, shorter than a row of %d pixels (%lld bytes), in "
                                              "%s method.",
                                              static_cast<int>(memory.pitch), static_cast<int>(memory.width),
                                              static_cast<long long>(rowBytes), method)
                                    .get());
  }
  return SectionRows{static_cast<std::uint8_t*>(memory.pixels), memory.pitch};
}

bool onRenderThread(const ScreenCore& core) { return core.renderThreadId.load() == std::this_thread::get_id(); }

// A call that waits for the render thread cannot be made by it, nor by a
// thread holding the scene lock the render thread needs to finish its frame.
void requireFreeToWait(const ScreenCore& core, const char* method) {
  if (onRenderThread(core)) {
    throw std::logic_error(std::string("Called from the render thread in ") + method + " method.");
  }
  if (core.lock().heldByCaller()) {
    throw std::logic_error(std::string("Called while holding the scene lock in ") + method + " method.");
  }
}

}  // namespace

Screen::Screen(HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options)
    : core(std::make_unique<Core>(*this, dc, width, height, checked(width, height, options))) {}

Screen::Screen(const PixelMemory& memory, const ScreenOptions& options)
    : core(std::make_unique<Core>(*this, rowsOf(memory, options), memory.width, memory.height, options)) {}

Screen::~Screen() {
  // Nothing the frame cycle uses may go while it runs, and it cannot end
  // from inside itself, nor while its caller holds the lock it needs: no way
  // on but out, with the reason.
  if (onRenderThread(*core) || core->lock().heldByCaller()) {
    std::fputs(onRenderThread(*core) ? "zelvor: a Screen was destroyed by its own frame callback\n"
                                     : "zelvor: a Screen was destroyed while its destroyer held its scene lock\n",
               stderr);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
  core->renderThread.stop();
  core->onDemand.reset();
}

std::shared_ptr<ImageSprite> Screen::createImageSprite(std::int32_t id, std::int32_t x, std::int32_t y,
                                                       std::int32_t priority, std::shared_ptr<IImage> image) {
  auto sprite = makeImageSprite(core->scene.getLink(), id, x, y, priority, std::move(image));
  FrameLockGuard const lock(core->lock());
  core->scene.add(sprite);
  return sprite;
}

std::shared_ptr<FillRectSprite> Screen::createFillRectSprite(std::int32_t id, const Rect& rect, std::int32_t priority,
                                                             const Colour& colour) {
  auto sprite = makeFillRectSprite(core->scene.getLink(), id, rect, priority, colour);
  FrameLockGuard const lock(core->lock());
  core->scene.add(sprite);
  return sprite;
}

void Screen::removeSprite(const std::shared_ptr<ISprite>& sprite) {
  constexpr const char* method = "zelvor::Screen::removeSprite";
  if (!sprite) throw std::invalid_argument(std::string("No sprite given in ") + method + " method.");
  if (!core->scene.owns(*sprite)) {
    // Asked outside this Screen's lock, as it takes the other one's.
    if (sprite->isRegistered()) {
      throw std::invalid_argument(std::string("Sprite of another Screen in ") + method + " method.");
    }
    return;
  }
  // Removed already: nothing to do.
  FrameLockGuard const lock(core->lock());
  core->scene.remove(*sprite);
}

std::shared_ptr<ISprite> Screen::findSprite(std::int32_t id) const {
  FrameLockGuard const lock(core->lock());
  return core->scene.getManager().find(id);
}

void Screen::addFrameCallback(FrameCallback callback, FrameCallbackRuns runs) {
  // The render thread asks through its own mark: the thread's handle is the
  // owner's, written by start while the render thread may already run.
  if (onRenderThread(*core) || core->renderThread.getHandle()) {
    throw std::logic_error(
        "Frame callback added while the render thread runs in zelvor::Screen::addFrameCallback method.");
  }
  core->frameCallbacks.push_back({std::move(callback), runs});
}

void Screen::start() {
  constexpr const char* method = "zelvor::Screen::start";
  requireFreeToWait(*core, method);
  stop();
  // The render thread makes drawing threads of its own.
  core->onDemand.reset();
  // Shared with the render thread, which may outlive this call's frame.
  auto const ready = std::make_shared<std::promise<void>>();
  std::future<void> readiness = ready->get_future();
  // The core outlives the render thread: stop (also run by the destructor)
  // joins it before anything goes.
  ScreenCore& frameCore = *core;
  core->renderThread.start([&frameCore, ready](ThreadNotifier& notifier) {
    renderLoop(frameCore, notifier, [&ready](std::exception_ptr failure) {
      if (failure) {
        ready->set_exception(failure);
      } else {
        ready->set_value();
      }
    });
  });
  // Without the thread nothing would ever be drawn.
  if (!core->renderThread.getHandle()) throwWin32Exception("_beginthreadex API failed in %s method.", method);
  try {
    readiness.get();
  } catch (...) {
    // The render thread has ended, or is about to: it could not make what
    // it draws with.
    core->renderThread.stop();
    throw;
  }
}

void Screen::stop() {
  requireFreeToWait(*core, "zelvor::Screen::stop");
  if (!core->renderThread.getHandle()) return;
  // The render thread draws what the last callbacks changed on its way out.
  core->renderThread.stop();
  // Another thread may have changed the scene after that last frame.
  FrameLockGuard const lock(core->lock());
  if (!core->scene.getDrawer().isDirty()) return;
  try {
    if (!core->onDemand) core->onDemand = std::make_unique<DrawingThreads>(*core, spin::usableProcessors(), false);
    core->onDemand->drawFrame(core->failures);
  } catch (...) {
    core->failures.record(std::current_exception());
  }
}

void Screen::renderFrame() {
  constexpr const char* method = "zelvor::Screen::renderFrame";
  if (onRenderThread(*core) || core->renderThread.getHandle()) {
    throw std::logic_error(std::string("Frame drawn on demand while the render thread runs in ") + method + " method.");
  }
  FrameLockGuard const lock(core->lock());
  if (!core->onDemand) core->onDemand = std::make_unique<DrawingThreads>(*core, spin::usableProcessors(), false);
  FailureLog frameFailures;
  core->onDemand->drawFrame(frameFailures);
  frameFailures.rethrowFirst();
}

FrameFailures Screen::takeFailures() { return core->failures.take(); }

std::exception_ptr Screen::takeFailure() { return core->failures.take().latest; }

void Screen::invalidateAll() {
  FrameLockGuard const lock(core->lock());
  SpriteDrawer& drawer = core->scene.getDrawer();
  drawer.invalidate({0, 0, drawer.getWidth(), drawer.getHeight()});
}

std::int32_t Screen::getWidth() const { return core->width; }
std::int32_t Screen::getHeight() const { return core->height; }
HDC Screen::getDC() const { return core->dc; }

std::chrono::steady_clock::duration Screen::getLastDrawTime() const {
  FrameLockGuard const lock(core->lock());
  return core->lastDrawTime;
}

SceneLock::SceneLock(Screen& screen) : core(Screen::Core::of(screen)) { core.lock().enter(); }
SceneLock::~SceneLock() { core.lock().leave(); }

}  // namespace zelvor
