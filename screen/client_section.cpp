// Finding the client's section behind a memory device context (see
// client_section.h).
#include "screen/client_section.h"

#include "runtime/exception.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace zelvor {

namespace {

constexpr const char* constructorName = "zelvor::Screen::Screen";

// The colour of a 32-bit pixel in memory (blue, green, red and a fourth
// byte) as GetPixel gives it: 0x00BBGGRR.
COLORREF colourAt(const std::uint8_t* row, std::int32_t x) {
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
  return (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
}

// What the context shows of its section's memory rows.
enum class Shown {
  FirstRowOnTop,
  LastRowOnTop,
  SameEitherWay,  // every row reads as its mirror row: the pixels cannot tell
  Unclear,        // the context showed neither candidate
};

// Reads the section's pixels and the context's, and writes nothing: a client
// thread may be writing the section meanwhile, and its writes must stand.
// Picture row r is memory row r of a top-down section and rows - 1 - r of a
// bottom-up one, so a column where those two memory rows differ in colour
// tells the order by what GetPixel shows at (x, r). An answer counts only if
// neither memory pixel changed around the question; after a few that did not
// count (a mapping other than the default, pixels changing meanwhile), the
// answer is unclear rather than a scan of the whole section through GetPixel.
Shown askContext(HDC dc, const BITMAP& section) {
  constexpr int questionsWithoutAnswer = 8;
  auto const* const first = static_cast<const std::uint8_t*>(section.bmBits);
  std::ptrdiff_t const stride = section.bmWidthBytes;
  int unanswered = 0;
  for (std::int32_t r = 0; r < section.bmHeight / 2; ++r) {
    const std::uint8_t* const upper = first + r * stride;
    const std::uint8_t* const lower = first + (section.bmHeight - 1 - r) * stride;
    for (std::int32_t x = 0; x < section.bmWidth; ++x) {
      COLORREF const upperColour = colourAt(upper, x);
      COLORREF const lowerColour = colourAt(lower, x);
      if (upperColour == lowerColour) continue;
      COLORREF const shown = GetPixel(dc, x, r);
      if (shown == CLR_INVALID) throwWin32Exception("GetPixel API failed in %s method.", constructorName);
      bool const unchanged = colourAt(upper, x) == upperColour && colourAt(lower, x) == lowerColour;
      if (unchanged && shown == upperColour) return Shown::FirstRowOnTop;
      if (unchanged && shown == lowerColour) return Shown::LastRowOnTop;
      if (++unanswered == questionsWithoutAnswer) return Shown::Unclear;
    }
  }
  return unanswered > 0 ? Shown::Unclear : Shown::SameEitherWay;
}

const char* nameOf(SectionRowOrder order) {
  return order == SectionRowOrder::TopDown ? "SectionRowOrder::TopDown" : "SectionRowOrder::BottomUp";
}

// Which way up the section's rows lie: as its pixels show where they can
// tell, else as the client said; neither refuses the section.
SectionRowOrder rowOrderOf(HDC dc, const BITMAP& section, SectionRowOrder said) {
  // The client's drawing through GDI on this thread may still be batched:
  // the memory compared with the context must hold it.
  GdiFlush();
  Shown const shown = askContext(dc, section);
  if (shown == Shown::FirstRowOnTop || shown == Shown::LastRowOnTop) {
    SectionRowOrder const found = shown == Shown::FirstRowOnTop ? SectionRowOrder::TopDown : SectionRowOrder::BottomUp;
    if (said != SectionRowOrder::Find && said != found) {
      throw Exception(
          formatMessage("The memory device context's DIB section lies %s, but "
                        "ScreenOptions::sectionRowOrder says %s, in %s method.",
                        found == SectionRowOrder::TopDown ? "top-down" : "bottom-up", nameOf(said), constructorName));
    }
    return found;
  }
  if (said != SectionRowOrder::Find) return said;
  if (shown == Shown::SameEitherWay) {
    throw Exception(
        formatMessage("The memory device context's DIB section reads the same either way up (as a fresh "
                      "one does), so its pixels cannot tell which way up its rows lie: set "
                      "ScreenOptions::sectionRowOrder to SectionRowOrder::TopDown or "
                      "SectionRowOrder::BottomUp, as the section was made, in %s method.",
                      constructorName));
  }
  throw Exception(
      formatMessage("The memory device context shows pixels that its DIB section's memory does not hold "
                    "where they were asked for (a mapping other than the default, or pixels changing "
                    "meanwhile), so they cannot tell which way up its rows lie: set "
                    "ScreenOptions::sectionRowOrder to SectionRowOrder::TopDown or "
                    "SectionRowOrder::BottomUp, as the section was made, in %s method.",
                    constructorName));
}

// A handle that names no device context would otherwise make a Screen that
// runs, draws into band images and presents them nowhere, each copy failing
// unseen.
void requireDeviceContext(HDC dc, DWORD type) {
  if (type == OBJ_DC || type == OBJ_MEMDC) return;
  const char* const what = type == 0 ? "names no device context the system knows (made up, released or deleted)"
                                     : "names a graphics object that is not a window's or a memory device context";
  throw std::invalid_argument(
      formatMessage("The handle %p %s, in %s method.", static_cast<void*>(dc), what, constructorName).get());
}

}  // namespace

std::optional<SectionRows> findClientSection(HDC dc, std::int32_t width, std::int32_t height, SectionRowOrder said) {
  if (dc == nullptr) return std::nullopt;
  DWORD const type = GetObjectType(dc);
  requireDeviceContext(dc, type);
  if (type != OBJ_MEMDC) return std::nullopt;
  // Only a DIB section fills the whole structure; any other bitmap gives a
  // BITMAP alone.
  DIBSECTION section{};
  constexpr int sectionSize = sizeof(DIBSECTION);
  HGDIOBJ const bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  if (bitmap == nullptr || GetObjectW(bitmap, sectionSize, &section) != sectionSize) {
    throw Exception(
        formatMessage("The memory device context holds no DIB section: select a 32-bit one made by "
                      "CreateDIBSection into it before the Screen is made, in %s method.",
                      constructorName));
  }
  const BITMAP& pixels = section.dsBm;
  if (section.dsBmih.biBitCount != 32 || section.dsBmih.biCompression != BI_RGB || pixels.bmBits == nullptr) {
    throw Exception(
        formatMessage("The memory device context holds a DIB section of %u bits per pixel, compression "
                      "%u; the Screen draws only 32-bit BI_RGB pixels, in %s method.",
                      static_cast<unsigned>(section.dsBmih.biBitCount),
                      static_cast<unsigned>(section.dsBmih.biCompression), constructorName));
  }
  if (pixels.bmWidth < width || pixels.bmHeight < height) {
    throw Exception(
        formatMessage("The memory device context holds a DIB section of %d x %d pixels, smaller than "
                      "the Screen's %d x %d, in %s method.",
                      static_cast<int>(pixels.bmWidth), static_cast<int>(pixels.bmHeight), static_cast<int>(width),
                      static_cast<int>(height), constructorName));
  }
  auto* const first = static_cast<std::uint8_t*>(pixels.bmBits);
  std::int32_t const stride = pixels.bmWidthBytes;
  // A single row lies the same either way.
  if (pixels.bmHeight == 1) return SectionRows{first, stride};
  if (rowOrderOf(dc, pixels, said) == SectionRowOrder::TopDown) return SectionRows{first, stride};
  return SectionRows{first + static_cast<std::ptrdiff_t>(pixels.bmHeight - 1) * stride, -stride};
}

}  // namespace zelvor
