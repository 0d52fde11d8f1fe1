// Screen: construction, sprite factories, render-thread control and band
// presentation; see screen.h for the threads and locks involved.
#include "screen/screen.h"

#include "image/pixel_lock.h"
#include "platform/window_copy.h"
#include "render/render_loop.h"
#include "render/sprite_drawer.h"
#include "render/sprite_manager.h"
#include "runtime/exception.h"
#include "screen/frame_section.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"

#include <algorithm>
#include <utility>

namespace zelvor {

std::uint32_t requestedBandRows(std::int32_t width) {
  if (width <= 0) return 0;
  // 32768 / (width × 4) rounds down exactly as 8192 / width does, and cannot
  // overflow for any width.
  return 8192u / static_cast<std::uint32_t>(width);
}

// Without a window there is nothing to present to: the band images stay in
// their threads' caches, where a frame section would only be written through.
Screen::Screen(HDC dc, std::int32_t width, std::int32_t height)
    : dc(dc),
      width(width),
      height(height),
      frameSection(dc != nullptr ? FrameSection::create(dc, width, height) : nullptr) {
  auto manager = std::make_shared<SpriteManager>();
  auto drawer = std::make_shared<SpriteDrawer>(width, height, requestedBandRows(width), manager);
  spriteManager = std::move(manager);
  spriteDrawer = std::move(drawer);
}

Screen::~Screen() { stop(); }

std::shared_ptr<ImageSprite> Screen::createImageSprite(std::int32_t id, std::int32_t x, std::int32_t y,
                                                       std::int32_t priority, std::shared_ptr<IImage> image) {
  CriticalSectionLock lock(frameLock);
  auto sprite = std::make_shared<ImageSprite>(spriteManager, spriteDrawer, id, x, y, priority, std::move(image));
  spriteManager->add(sprite);
  return sprite;
}

std::shared_ptr<FillRectSprite> Screen::createFillRectSprite(std::int32_t id, const Rect& rect, std::int32_t priority,
                                                             const Colour& colour) {
  CriticalSectionLock lock(frameLock);
  auto sprite = std::make_shared<FillRectSprite>(spriteManager, spriteDrawer, id, rect, priority, colour);
  spriteManager->add(sprite);
  return sprite;
}

void Screen::addFrameCallback(FrameCallback callback) { frameCallbacks.push_back(std::move(callback)); }

void Screen::start() {
  stop();
  // The Screen outlives its render thread: stop (also run by the destructor)
  // joins it before any member goes.
  renderThread.start([this](ThreadNotifier& notifier) { renderLoop(*this, notifier); });
  // Without the thread nothing would ever be drawn.
  if (!renderThread.getHandle())
    throwWin32Exception("_beginthreadex API failed in %s method.", "zelvor::Screen::start");
}

void Screen::stop() { renderThread.stop(); }

void Screen::invalidateAll() {
  CriticalSectionLock lock(frameLock);
  spriteDrawer->invalidate({0, 0, spriteDrawer->getWidth(), spriteDrawer->getHeight()});
}

void Screen::setCurrentDrawer(std::shared_ptr<SpriteDrawer> drawer, std::uint32_t drawingThreads) {
  // No bandLock: every worker waits for its start event, and setting that
  // event publishes these writes to it.
  currentDrawer = std::move(drawer);
  // Allocates only when the number of drawing threads changes.
  bandRanges.resize(std::max(drawingThreads, 1u));
  std::int64_t const bands = currentDrawer ? currentDrawer->getBandCount() : 0;
  std::int64_t const ranges = static_cast<std::int64_t>(bandRanges.size());
  for (std::int64_t k = 0; k < ranges; ++k) {
    bandRanges[static_cast<std::size_t>(k)] = {static_cast<std::int32_t>(k * bands / ranges),
                                               static_cast<std::int32_t>((k + 1) * bands / ranges)};
  }
  // The server may still be reading the last frame's rows, which this
  // frame's bands are about to overwrite.
  if (frameSection) GdiFlush();
}

std::int32_t Screen::claimNextBand(std::uint32_t drawingThread) {
  CriticalSectionLock lock(bandLock);
  if (bandRanges.empty()) return 0;  // no frame yet: no band either
  BandRange& own = bandRanges[drawingThread % bandRanges.size()];
  if (own.next < own.end) return own.next++;
  // From the back, so that the range's own thread keeps drawing from the front.
  auto const fullest =
      std::max_element(bandRanges.begin(), bandRanges.end(),
                       [](const BandRange& a, const BandRange& b) { return a.end - a.next < b.end - b.next; });
  if (fullest->next < fullest->end) return --fullest->end;
  return currentDrawer ? currentDrawer->getBandCount() : 0;
}

void Screen::presentBand(IImage& bandImage, const Rect& rect, std::int32_t bandTop) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bandImage.getWidth();
  // Positive: a bottom-up bitmap, which the negative source height below
  // mirrors back so that band row r lands on client row bandTop + r.
  info.bmiHeader.biHeight = bandImage.getHeight();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(bandImage.getPitch()) * static_cast<DWORD>(bandImage.getHeight());
  PixelLock pixels(&bandImage);
  int const columns = rect.right - rect.left;
  // The band image is as wide as the screen, so source x is destination x.
  platform::copyToWindow(dc, rect.left, rect.top, columns, rect.bottom - rect.top, rect.left, rect.bottom - bandTop + 1,
                         columns, rect.top - rect.bottom, pixels.get(), &info, DIB_RGB_COLORS, SRCCOPY);
}

Image Screen::sectionRows(std::int32_t bandTop, std::int32_t rows) const {
  std::int32_t const shown = std::max(std::min(rows, height - bandTop), 0);
  // Borrowed rows: the Screen, not the image, owns the section.
  std::shared_ptr<std::uint8_t[]> const rowsOfSection(std::shared_ptr<std::uint8_t[]>(), frameSection->row(bandTop));
  return Image(width, shown, frameSection->getPitch(), rowsOfSection);
}

void Screen::presentSectionRect(const Rect& rect) {
  platform::blitToWindow(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         frameSection->getMemoryDC(), rect.left, rect.top, SRCCOPY);
}

}  // namespace zelvor
