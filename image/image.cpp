// Image: its own buffers and borrowed ones, and the sizes each refuses. Any
// thread makes one.
#include "image/image.h"

#include "runtime/exception.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace zelvor {

namespace {

constexpr const char* constructorName = "zelvor::Image::Image";

// A negative size is a caller's mistake, not a lack of memory.
void requireSize(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0) {
    throw std::invalid_argument(formatMessage("Image size %d x %d is negative in %s method.", static_cast<int>(width),
                                              static_cast<int>(height), constructorName)
                                    .get());
  }
}

// The kernels address a pixel as row × pitch + column × bytes per pixel in
// 32-bit signed arithmetic, so the whole buffer, tail included, must stay
// below 2^31 bytes.
std::int32_t checkedPitch(std::int32_t width, std::int32_t height, PixelFormat format) {
  requireSize(width, height);
  std::int64_t const pitch = std::int64_t{width} * bytesPerPixel(format);
  std::int64_t const limit = std::numeric_limits<std::int32_t>::max() - imageTailBytes;
  if (pitch > limit || (height > 0 && pitch > limit / height)) throw std::bad_alloc();
  return static_cast<std::int32_t>(pitch);
}

// Rows shorter than a row of pixels would overlap, and drawing one would
// write into the next.
std::int32_t checkedPitch(std::int32_t width, std::int32_t height, std::int32_t pitch, const std::uint8_t* pixels) {
  requireSize(width, height);
  std::int64_t const rowBytes = std::int64_t{width} * bytesPerPixel(Bgrx32);
  if (std::abs(std::int64_t{pitch}) < rowBytes) {
    throw std::invalid_argument(formatMessage("Pitch of %d bytes, shorter than a row of %d pixels (%lld bytes), in "
                                              "%s method.",
                                              static_cast<int>(pitch), static_cast<int>(width),
                                              static_cast<long long>(rowBytes), constructorName)
                                    .get());
  }
  if (pixels == nullptr && width > 0 && height > 0) {
    throw std::invalid_argument(formatMessage("No pixels given in %s method.", constructorName).get());
  }
  return pitch;
}

}  // namespace

Image::Image(std::int32_t width, std::int32_t height, PixelFormat format)
    : width(width), height(height), format(format), pitch(checkedPitch(width, height, format)) {
  // make_shared of an array would value-initialise it; pixels start undefined.
  pixels = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[std::size_t(height) * std::size_t(pitch) + imageTailBytes]);
}

Image::Image(std::int32_t width, std::int32_t height, std::int32_t pitch, std::shared_ptr<std::uint8_t[]> pixels)
    : width(width),
      height(height),
      format(Bgrx32),
      pitch(checkedPitch(width, height, pitch, pixels.get())),
      pixels(std::move(pixels)) {}

}  // namespace zelvor
