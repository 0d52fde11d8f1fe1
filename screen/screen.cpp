// Screen: construction, sprite factories and render-thread control; see
// screen.h for the threads involved and screen_core.h for what it is made
// of.
#include "screen/screen.h"

#include "render/render_loop.h"
#include "runtime/exception.h"
#include "screen/screen_core.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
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

ScreenCore::ScreenCore(Screen& screen, HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options)
    : ScreenCore(screen, dc, nullptr, width, height, options) {}

ScreenCore::ScreenCore(Screen& screen, const SectionRows& clientMemory, std::int32_t width, std::int32_t height,
                       const ScreenOptions& options)
    : ScreenCore(screen, nullptr, &clientMemory, width, height, options) {}

ScreenCore::ScreenCore(Screen& screen, HDC dc, const SectionRows* clientMemory, std::int32_t width, std::int32_t height,
                       const ScreenOptions& options)
    : screen(screen),
      dc(dc),
      width(width),
      height(height),
      options(options),
      spriteManager(std::make_shared<SpriteManager>()),
      spriteDrawer(std::make_shared<SpriteDrawer>(width, height, bandRowsFor(width), spriteManager)),
      presenter(clientMemory ? FramePresenter(*clientMemory, width, height)
                             : FramePresenter(dc, width, height, options.sectionRowOrder)) {}

ScreenCore& coreOf(Screen& screen) { return *screen.core; }
const ScreenCore& coreOf(const Screen& screen) { return *screen.core; }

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

// The render thread cannot wait for itself.
void requireOtherThanRenderThread(const ScreenCore& core, const char* method) {
  if (core.renderThreadId.load() == std::this_thread::get_id()) {
    throw std::logic_error(std::string("Called from the render thread in ") + method + " method.");
  }
}

}  // namespace

Screen::Screen(HDC dc, std::int32_t width, std::int32_t height, const ScreenOptions& options)
    : core(std::make_unique<ScreenCore>(*this, dc, width, height, checked(width, height, options))) {}

Screen::Screen(const PixelMemory& memory, const ScreenOptions& options)
    : core(std::make_unique<ScreenCore>(*this, rowsOf(memory, options), memory.width, memory.height, options)) {}

Screen::~Screen() {
  // Nothing the frame cycle uses may go while it runs, and it cannot end
  // from inside itself: no way on but out, with the reason.
  if (core->renderThreadId.load() == std::this_thread::get_id()) {
    std::fputs("zelvor: a Screen was destroyed by its own frame callback\n", stderr);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
  core->renderThread.stop();
}

std::shared_ptr<ImageSprite> Screen::createImageSprite(std::int32_t id, std::int32_t x, std::int32_t y,
                                                       std::int32_t priority, std::shared_ptr<IImage> image) {
  CriticalSectionLock lock(core->frameLock);
  auto sprite =
      std::make_shared<ImageSprite>(core->spriteManager, core->spriteDrawer, id, x, y, priority, std::move(image));
  core->spriteManager->add(sprite);
  return sprite;
}

std::shared_ptr<FillRectSprite> Screen::createFillRectSprite(std::int32_t id, const Rect& rect, std::int32_t priority,
                                                             const Colour& colour) {
  CriticalSectionLock lock(core->frameLock);
  auto sprite = std::make_shared<FillRectSprite>(core->spriteManager, core->spriteDrawer, id, rect, priority, colour);
  core->spriteManager->add(sprite);
  return sprite;
}

void Screen::removeSprite(const std::shared_ptr<ISprite>& sprite) {
  constexpr const char* method = "zelvor::Screen::removeSprite";
  if (!sprite) throw std::invalid_argument(std::string("No sprite given in ") + method + " method.");
  CriticalSectionLock lock(core->frameLock);
  if (core->spriteDrawer->removeSprite(*sprite)) return;
  // Removed already, or its Screen is gone: nothing to do. Still held by a
  // Screen: another one.
  auto const* const base = dynamic_cast<const SpriteBase*>(sprite.get());
  if (base && base->isRegistered()) {
    throw std::invalid_argument(std::string("Sprite of another Screen in ") + method + " method.");
  }
}

std::shared_ptr<ISprite> Screen::findSprite(std::int32_t id) const {
  CriticalSectionLock lock(core->frameLock);
  return core->spriteManager->find(id);
}

void Screen::addFrameCallback(FrameCallback callback) {
  // The render thread asks through its own mark: the thread's handle is the
  // owner's, written by start while the render thread may already run.
  bool const onRenderThread = core->renderThreadId.load() == std::this_thread::get_id();
  if (onRenderThread || core->renderThread.getHandle()) {
    throw std::logic_error(
        "Frame callback added while the render thread runs in zelvor::Screen::addFrameCallback method.");
  }
  core->frameCallbacks.push_back(std::move(callback));
}

void Screen::start() {
  requireOtherThanRenderThread(*core, "zelvor::Screen::start");
  stop();
  // The core outlives the render thread: stop (also run by the destructor)
  // joins it before anything goes.
  ScreenCore& frameCore = *core;
  core->renderThread.start([&frameCore](ThreadNotifier& notifier) { renderLoop(frameCore, notifier); });
  // Without the thread nothing would ever be drawn.
  if (!core->renderThread.getHandle())
    throwWin32Exception("_beginthreadex API failed in %s method.", "zelvor::Screen::start");
}

void Screen::stop() {
  requireOtherThanRenderThread(*core, "zelvor::Screen::stop");
  core->renderThread.stop();
}

std::exception_ptr Screen::takeFailure() { return core->failures.take(); }

void Screen::invalidateAll() {
  CriticalSectionLock lock(core->frameLock);
  core->spriteDrawer->invalidate({0, 0, core->spriteDrawer->getWidth(), core->spriteDrawer->getHeight()});
}

std::int32_t Screen::getWidth() const { return core->width; }
std::int32_t Screen::getHeight() const { return core->height; }
HDC Screen::getDC() const { return core->dc; }
std::chrono::steady_clock::duration Screen::getLastDrawTime() const { return core->lastDrawTime; }

}  // namespace zelvor
