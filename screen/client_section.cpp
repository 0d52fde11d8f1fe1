// Finding the client's section behind a memory device context (see
// client_section.h).
#include "screen/client_section.h"

#include "runtime/exception.h"

#include <cstddef>

namespace zelvor {

namespace {

constexpr const char* constructorName = "zelvor::Screen::Screen";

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
  // dsBm's height is positive either way up; the header keeps the sign the
  // section was made with, negative for top-down.
  if (section.dsBmih.biHeight < 0) return SectionRows{first, stride};
  return SectionRows{first + static_cast<std::ptrdiff_t>(pixels.bmHeight - 1) * stride, -stride};
}

}  // namespace zelvor
