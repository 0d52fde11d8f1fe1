// Straight alpha to premultiplied, pixel by pixel (benchmark thread only).
#include "bench/premultiplied.h"

namespace zelvor::bench {

// Reads each source pixel through getPitch, so padded rows are handled, and writes the target
// densely at y * width + x.
std::vector<std::uint32_t> premultipliedPixels(const IImage& source) {
  std::int32_t const width = source.getWidth(), height = source.getHeight();
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const std::uint8_t* rows = source.lockPixelsConst();
  std::int32_t const bytes = bytesPerPixel(source.getFormat());
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = rows + y * source.getPitch() + x * bytes;
      // Layouts without an alpha byte (Gray8, Bgr24, Bgrx32) keep the default a = 255, so they
      // come out opaque; the fourth byte of Bgrx32 is ignored.
      std::uint32_t b = 0, g = 0, r = 0, a = 255;
      switch (source.getFormat()) {
        case Gray8: b = g = r = p[0]; break;
        case GrayAlpha16: b = g = r = p[0], a = p[1]; break;
        case Bgr24:
        case Bgrx32: b = p[0], g = p[1], r = p[2]; break;
        case Bgra32: b = p[0], g = p[1], r = p[2], a = p[3]; break;
      }
      // Adding 127 before dividing rounds to nearest: c = 1, a = 128 gives (128 + 127) / 255 = 1,
      // where plain truncation would give 0.
      auto const times = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      target[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          a << 24 | times(r) << 16 | times(g) << 8 | times(b);
    }
  }
  // The rows pointer is only read between the lock and this unlock.
  source.unlockPixelsConst();
  return target;
}

}  // namespace zelvor::bench
