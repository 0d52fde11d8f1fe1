// Finding the client's section behind a memory device context (see
// client_section.h).
#include "screen/client_section.h"

#include "runtime/exception.h"

#include <cstddef>
#include <cstring>

namespace zelvor {

namespace {

constexpr const char* constructorName = "zelvor::Screen::Screen";

// A 32-bit pixel (blue, green, red and a fourth byte in memory) as GetPixel
// gives its colour.
COLORREF colourOf(std::uint32_t pixel) { return (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF); }

// Whether the context shows the section's first memory row at the top.
// Windows tells a section's height positive whichever way up it was made, so
// this asks the context: the first row's first pixel is given a colour unlike
// the last row's (the same pixel in a one-row section), the context's
// top-left pixel is read back, and the first pixel gets its value again.
bool showsFirstRowOnTop(HDC dc, std::uint8_t* firstRow, const std::uint8_t* lastRow) {
  std::uint32_t kept = 0;
  std::uint32_t last = 0;
  std::memcpy(&kept, firstRow, sizeof kept);
  std::memcpy(&last, lastRow, sizeof last);
  std::uint32_t const mark = last ^ 0x00FFFFFFu;
  std::memcpy(firstRow, &mark, sizeof mark);
  COLORREF const top = GetPixel(dc, 0, 0);
  std::memcpy(firstRow, &kept, sizeof kept);
  if (top == CLR_INVALID) throwWin32Exception("GetPixel API failed in %s method.", constructorName);
  return top == colourOf(mark);
}

}  // namespace

std::optional<SectionRows> findClientSection(HDC dc, std::int32_t width, std::int32_t height) {
  if (dc == nullptr || GetObjectType(dc) != OBJ_MEMDC) return std::nullopt;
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
  std::uint8_t* const last = first + static_cast<std::ptrdiff_t>(pixels.bmHeight - 1) * stride;
  if (showsFirstRowOnTop(dc, first, last)) return SectionRows{first, stride};
  return SectionRows{last, -stride};
}

}  // namespace zelvor
