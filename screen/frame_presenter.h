// How a Screen's drawn bands reach where they are shown. Given memory of the
// client's, a DIB section held by a memory device context
// (client_section.h) or pixels given by pointer, the drawing threads draw
// each band straight into it, and nothing is copied: that memory is where
// the frame is wanted. Given a
// window's, the frame lives in a DIB section of the Screen's own
// (FrameSection) where the system gives one: drawing threads draw each band
// straight into the section's rows and present its runs with BitBlt, and the
// window system reads the pixels where they were drawn. Otherwise each
// drawing thread draws into a band image of its own, whose runs are copied
// to the window with StretchDIBits, as a 32-bit bottom-up bitmap mirrored
// back by a negative source height.
//
// Threads: made and destroyed with the Screen; the drawing threads present
// at the same time, one copy at a time under presentLock; the render thread
// calls beginFrame before any of them draws.
#pragma once

#include "image/image.h"
#include "pixels/rect.h"
#include "platform/win32.h"
#include "runtime/critical_section.h"
#include "screen/frame_section.h"
#include "screen/screen.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zelvor {

class FramePresenter {
 public:
  // Without a device context there is nothing to present to: the band
  // images stay in their threads' caches, where a frame section would only
  // be written through. Throws what findClientSection throws for a handle
  // that is no device context or a memory one whose bitmap cannot take the
  // frame.
  FramePresenter(HDC dc, std::int32_t width, std::int32_t height,
                 SectionRowOrder sectionRowOrder = SectionRowOrder::Find);
  // The client's memory given by pointer, its rows as checked by the Screen.
  FramePresenter(const SectionRows& clientMemory, std::int32_t width, std::int32_t height);

  // Whether the frame lives in memory drawn in place: the client's, or the
  // Screen's own section; fixed at construction.
  bool drawsInPlace() const { return rows.top != nullptr; }

  // Render thread, before a frame's bands are drawn: drawing into a DIB
  // section, waits until the window system has finished reading the last
  // frame's rows, which the new bands are about to overwrite (from the
  // Screen's BitBlt, or from a client's copy of its section made in a frame
  // callback). Memory given by pointer is no system's to read.
  void beginFrame() const;

  // Drawing in place, any thread: client row y of the section, and the bytes
  // from one row to the next (negative in a bottom-up section). Valid while
  // the presenter lives.
  std::uint8_t* sectionRow(std::int32_t y) const { return rows.row(y); }
  std::int32_t sectionPitch() const { return rows.pitch; }
  // Drawing in place, any thread: client rows bandTop .. bandTop +
  // rowCount - 1 of the section (the rows that remain, if fewer) as an image
  // as wide as the screen, row 0 = client row bandTop, with the section's
  // pitch. Valid while the presenter lives.
  Image sectionRows(std::int32_t bandTop, std::int32_t rowCount) const;
  // Drawing in place: copies the runs (client coordinates) of the section
  // to the window; nothing for the client's memory.
  void presentSection(std::span<const Rect> runs);
  // Otherwise: copies the runs (client coordinates) of a band image whose
  // row 0 is client row bandTop.
  void presentBand(IImage& bandImage, std::span<const Rect> runs, std::int32_t bandTop);
  // A drawing thread whose share of the frame is over: drawing in place for
  // a window, hands what it presented to the window system now rather than
  // later.
  void endShare() const;

 private:
  FramePresenter(HDC dc, std::int32_t width, std::int32_t height, std::optional<SectionRows> clientRows);

  HDC const dc;
  std::int32_t const width;
  std::int32_t const height;
  // The Screen's own section; null when it draws into the client's memory or
  // the system gave no section. dc is null for memory given by pointer.
  std::unique_ptr<FrameSection> const ownSection;
  // Where bands are drawn in place: the client's section or the own one;
  // top is null for band images.
  SectionRows const rows;
  // Copies to the shared device context never overlap.
  CriticalSection presentLock;
};

}  // namespace zelvor
