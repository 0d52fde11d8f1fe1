// Presenting drawn bands; see frame_presenter.h.
#include "screen/frame_presenter.h"

#include "image/pixel_lock.h"
#include "platform/window_copy.h"
#include "render/spin_policy.h"
#include "screen/client_section.h"

#include <algorithm>

namespace zelvor {

FramePresenter::FramePresenter(HDC dc, std::int32_t width, std::int32_t height, SectionRowOrder sectionRowOrder)
    : FramePresenter(dc, width, height, findClientSection(dc, width, height, sectionRowOrder)) {}

FramePresenter::FramePresenter(const SectionRows& clientMemory, std::int32_t width, std::int32_t height)
    : FramePresenter(nullptr, width, height, clientMemory) {}

FramePresenter::FramePresenter(HDC dc, std::int32_t width, std::int32_t height, std::optional<SectionRows> clientRows)
    : dc(dc),
      width(width),
      height(height),
      ownSection(dc != nullptr && !clientRows ? FrameSection::create(dc, width, height) : nullptr),
      rows(clientRows   ? *clientRows
           : ownSection ? ownSection->getRows()
                        : SectionRows{}),
      presentLock(spin::presentLockTries) {}

void FramePresenter::beginFrame() const {
  if (drawsInPlace() && dc != nullptr) GdiFlush();
}

Image FramePresenter::sectionRows(std::int32_t bandTop, std::int32_t rowCount) const {
  std::int32_t const shown = std::max(std::min(rowCount, height - bandTop), 0);
  // Borrowed rows: the presenter or the client, not the image, owns them.
  std::shared_ptr<std::uint8_t[]> const rowsOfSection(std::shared_ptr<std::uint8_t[]>(), rows.row(bandTop));
  return Image(width, shown, rows.pitch, rowsOfSection);
}

void FramePresenter::presentSection(std::span<const Rect> runs) {
  // In the client's memory the frame is already where it is wanted.
  if (!ownSection) return;
  CriticalSectionLock const lock(presentLock);
  for (const Rect& run : runs) {
    platform::blitToWindow(dc, run.left, run.top, run.right - run.left, run.bottom - run.top, ownSection->getMemoryDC(),
                           run.left, run.top, SRCCOPY);
  }
}

void FramePresenter::presentBand(IImage& bandImage, std::span<const Rect> runs, std::int32_t bandTop) {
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
  PixelLock const pixels(&bandImage);
  CriticalSectionLock const lock(presentLock);
  for (const Rect& run : runs) {
    int const columns = run.right - run.left;
    // The band image is as wide as the screen, so source x is destination x.
    platform::copyToWindow(dc, run.left, run.top, columns, run.bottom - run.top, run.left, run.bottom - bandTop + 1,
                           columns, run.top - run.bottom, pixels.get(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
}

void FramePresenter::endShare() const {
  if (ownSection) platform::finishBlits();
}

}  // namespace zelvor
