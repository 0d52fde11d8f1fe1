// fillRect and drawImage: clip the rectangle, settle whether anything is to be
// drawn, reduce the colour or source to its case and run that case's kernel.
// Images that are exactly the library's own Image are reached without
// virtual calls (for drawImage, where both are), any other IImage through
// them.
// Called by the render workers, several at a time; each call only reads its
// arguments and writes its own destination, so there is no shared state.
#include "pixels/blend.h"

#include "image/exact_image.h"
#include "pixels/kernel_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zelvor {
namespace {

// Offsets are added with saturation: a result beyond the 32-bit range lies
// beyond every destination and clip, and saturating keeps it there instead of
// wrapping it back into view.
// Both run once per drawing operation and band, often for a handful of
// pixels: inlined, they cost a few instructions instead of two calls.
[[gnu::always_inline]] inline Rect inDestination(const Rect& rect, const ClipWindow* clip) {
  if (!clip) return rect;
  return {clampedOffset(rect.left, clip->offsetX), clampedOffset(rect.top, clip->offsetY),
          clampedOffset(rect.right, clip->offsetX), clampedOffset(rect.bottom, clip->offsetY)};
}

// The part of r inside the clip, or false when nothing is left. An empty clip
// rectangle lets nothing through: intersectRect alone would not restrict r.
[[gnu::always_inline]] inline bool clipTo(const ClipWindow* clip, Rect& r) {
  if (!clip) return true;
  if (!hasArea(clip->rect)) return false;
  r = intersectRect(r, clip->rect);
  return hasArea(r);
}

// r clipped to an image of the given size; false when none of it is left.
[[gnu::always_inline]] inline bool clipToImage(std::int32_t width, std::int32_t height, Rect& r) {
  r = overlap(r, {0, 0, width, height});
  return hasArea(r);
}

bool isBlendMode(BlendMode mode) { return static_cast<std::uint32_t>(mode) < std::uint32_t{blendModeCount}; }

// An image as a drawing operation reaches it: Known is IImage (or const
// IImage), reached through its virtual calls, or exactly the library's own
// Image, reached through its inline accessors. A small sprite's call makes
// about a dozen of these; as plain loads they cost next to nothing.
template <class Known>
class Reached {
  static constexpr bool exact = std::is_same_v<std::remove_const_t<Known>, Image>;
  static constexpr bool reading = std::is_const_v<Known>;
  using Byte = std::conditional_t<reading, const std::uint8_t, std::uint8_t>;

 public:
  explicit Reached(Known& image) : image(image) {}

  std::int32_t width() const {
    if constexpr (exact) return image.Image::getWidth();
    return image.getWidth();
  }
  std::int32_t height() const {
    if constexpr (exact) return image.Image::getHeight();
    return image.getHeight();
  }
  PixelFormat format() const {
    if constexpr (exact) return image.Image::getFormat();
    return image.getFormat();
  }
  std::ptrdiff_t pitch() const {
    if constexpr (exact) return image.Image::getPitch();
    return image.getPitch();
  }

  // The pixels, locked for as long as the returned object lives, as
  // PixelLock and ConstPixelLock keep them.
  class Lock {
   public:
    explicit Lock(Known& image) : image(image), pixels(lockOf(image)) {}
    ~Lock() { unlockOf(image); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    Byte* get() const { return pixels; }

   private:
    Known& image;
    Byte* pixels;
  };
  Lock lock() const { return Lock(image); }

 private:
  static Byte* lockOf(Known& image) {
    if constexpr (exact && reading) return image.Image::lockPixelsConst();
    if constexpr (exact && !reading) return image.Image::lockPixels();
    if constexpr (!exact && reading) return image.lockPixelsConst();
    if constexpr (!exact && !reading) return image.lockPixels();
  }
  static void unlockOf(Known& image) {
    if constexpr (exact && reading) image.Image::unlockPixelsConst();
    if constexpr (exact && !reading) image.Image::unlockPixels();
    if constexpr (!exact && reading) image.unlockPixelsConst();
    if constexpr (!exact && !reading) image.unlockPixels();
  }

  Known& image;
};

// Calls reach with the image as what it is: exactly an Image, or any other
// IImage.
template <class Base, class Reach>
void reachAs(Base& image, const Reach& reach) {
  if (auto* const exact = exactImage(image)) {
    reach(Reached<std::remove_pointer_t<decltype(exact)>>(*exact));
  } else {
    reach(Reached<Base>(image));
  }
}

// One drawing operation's case, inlined where a call settles it for one
// area, as drawImage does for every sprite.
[[gnu::always_inline]] inline pixels::ImageOperation settled(const pixels::KernelTable& kernels, PixelFormat format,
                                                             BlendMode mode, std::uint8_t opacity, std::int32_t width) {
  if (opacity == 0 || !isBlendMode(mode) ||
      static_cast<std::uint32_t>(format) >= std::uint32_t{pixels::pixelFormatCount}) {
    return {nullptr, nullptr, 0};
  }
  bool const partial = opacity != 255;
  return {kernels.image[0][mode][partial][format], kernels.image[pixels::rowWidthClass(width)][mode][partial][format],
          scale256(opacity)};
}

// Draws area (inside the destination, with area) from the source pixel
// corner on, which the source holds with all of the area's size.
template <class Source, class Destination>
[[gnu::always_inline]] inline void drawArea(const pixels::KernelTable& kernels, const Rect& area, SourceOrigin corner,
                                            const Source& source, const Destination& destination, BlendMode mode,
                                            std::uint8_t opacity) {
  PixelFormat const format = source.format();
  std::int32_t const columns = area.right - area.left;
  pixels::ImageOperation const operation = settled(kernels, format, mode, opacity, columns);
  if (!operation.kernel) return;
  auto const pixels = destination.lock();
  auto const sourcePixels = source.lock();
  std::ptrdiff_t const pitch = destination.pitch();
  std::ptrdiff_t const sourcePitch = source.pitch();
  operation.fitted(
      {pixels.get() + area.top * pitch + std::ptrdiff_t{area.left} * 4, pitch, columns, area.bottom - area.top},
      {sourcePixels.get() + corner.y * sourcePitch + std::ptrdiff_t{corner.x} * bytesPerPixel(format), sourcePitch},
      operation.opacityWeight);
}

// Whether an unclipped call draws all of its rectangle: it lies inside the
// destination, and the source holds all of it from the origin on. Most
// sprites' calls do, and skip the cutting.
constexpr bool drawsWhole(const Rect& rect, SourceOrigin origin, std::int32_t sourceWidth, std::int32_t sourceHeight,
                          std::int32_t width, std::int32_t height) {
  // Each difference is taken between values of one sign: none overflows.
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom && rect.right <= width &&
         rect.bottom <= height && origin.x >= 0 && origin.y >= 0 && rect.right - rect.left <= sourceWidth - origin.x &&
         rect.bottom - rect.top <= sourceHeight - origin.y;
}

// drawImage past its clip: drawn is the drawing rectangle in the
// destination's coordinates, shown the part of it the clip lets through.
template <class Source, class Destination>
[[gnu::always_inline]] inline void drawReached(const pixels::KernelTable& kernels, SourceOrigin origin,
                                               const Rect& drawn, const Rect& shown, const Source& source,
                                               const Destination& destination, BlendMode mode, std::uint8_t opacity) {
  // The source side is worked out in 64 bits: origin − left may leave the
  // 32-bit range even when every rectangle involved is within it.
  std::int64_t const dx = std::int64_t{origin.x} - drawn.left;
  std::int64_t const dy = std::int64_t{origin.y} - drawn.top;
  std::int64_t const height = source.height();
  std::int64_t const width = source.width();
  if (width <= 0 || height <= 0) return;
  std::int64_t const left = shown.left + dx;
  std::int64_t const top = shown.top + dy;
  std::int64_t const right = shown.right + dx;
  std::int64_t const bottom = shown.bottom + dy;
  if (left > width || right < 0 || top > height || bottom < 0) return;
  // Inside shown, so back within the 32-bit range.
  Rect area{static_cast<std::int32_t>(std::max<std::int64_t>(left, 0) - dx),
            static_cast<std::int32_t>(std::max<std::int64_t>(top, 0) - dy),
            static_cast<std::int32_t>(std::min(right, width) - dx),
            static_cast<std::int32_t>(std::min(bottom, height) - dy)};
  if (!hasArea(area)) return;

  if (!clipToImage(destination.width(), destination.height(), area)) return;
  // Every pixel keeps the source pixel it was given, wherever the clips cut.
  drawArea(kernels, area, {static_cast<std::int32_t>(area.left + dx), static_cast<std::int32_t>(area.top + dy)}, source,
           destination, mode, opacity);
}

// The other cases, off the path of the common one: every image reached
// through its virtual calls.
[[gnu::noinline]] void drawReachedVirtually(const pixels::KernelTable& kernels, SourceOrigin origin, const Rect& drawn,
                                            const Rect& shown, const IImage& source, IImage& destination,
                                            BlendMode mode, std::uint8_t opacity) {
  drawReached(kernels, origin, drawn, shown, Reached<const IImage>(source), Reached<IImage>(destination), mode,
              opacity);
}

// drawImageWith's body, inlined into drawImage too. A sprite's call reads
// two images of the library's own Image class, the case drawn here with
// plain loads; any other pair goes through the virtual calls.
[[gnu::always_inline]] inline void drawImageThrough(const pixels::KernelTable& kernels, SourceOrigin origin,
                                                    const ClipWindow* clip, const IImage& source, IImage& destination,
                                                    BlendMode mode, const Rect& rect, std::uint8_t opacity) {
  const Image* const from = exactImage(source);
  Image* const to = exactImage(destination);
  if (from && to && !clip) {
    Reached<const Image> const reachedSource(*from);
    Reached<Image> const reachedDestination(*to);
    if (drawsWhole(rect, origin, reachedSource.width(), reachedSource.height(), reachedDestination.width(),
                   reachedDestination.height())) {
      drawArea(kernels, rect, origin, reachedSource, reachedDestination, mode, opacity);
      return;
    }
  }
  Rect const drawn = inDestination(rect, clip);
  if (!hasArea(drawn)) return;
  Rect shown = drawn;
  if (!clipTo(clip, shown)) return;
  if (from && to) {
    drawReached(kernels, origin, drawn, shown, Reached<const Image>(*from), Reached<Image>(*to), mode, opacity);
  } else {
    drawReachedVirtually(kernels, origin, drawn, shown, source, destination, mode, opacity);
  }
}

}  // namespace

namespace pixels {

FillOperation settleFill(const KernelTable& kernels, const Colour& colour, BlendMode mode, std::uint8_t opacity) {
  std::uint8_t const alpha = alphaOf(colour);
  bool const hasAlpha = (colour.type == GreyAlpha || colour.type == Rgba) && alpha != 255;
  if ((hasAlpha && alpha == 0) || opacity == 0 || !isBlendMode(mode)) return {nullptr, {}};
  bool const partial = opacity != 255;
  return {kernels.fill[mode][partial][hasAlpha], FillColour{toPixel(colour), alpha, scale256(opacity)}};
}

ImageOperation settleImage(const KernelTable& kernels, PixelFormat format, BlendMode mode, std::uint8_t opacity,
                           std::int32_t width) {
  return settled(kernels, format, mode, opacity, width);
}

void fillRectWith(const KernelTable& kernels, const Colour& colour, const ClipWindow* clip, IImage& destination,
                  BlendMode mode, const Rect& rect, std::uint8_t opacity) {
  Rect r = inDestination(rect, clip);
  if (!hasArea(r) || !clipTo(clip, r)) return;
  FillOperation const operation = settleFill(kernels, colour, mode, opacity);
  if (!operation.kernel) return;
  reachAs(destination, [&](const auto& image) {
    if (!clipToImage(image.width(), image.height(), r)) return;
    auto const pixels = image.lock();
    std::ptrdiff_t const pitch = image.pitch();
    operation.kernel(
        {pixels.get() + r.top * pitch + std::ptrdiff_t{r.left} * 4, pitch, r.right - r.left, r.bottom - r.top},
        operation.colour);
  });
}

void drawImageWith(const KernelTable& kernels, SourceOrigin origin, const ClipWindow* clip, const IImage& source,
                   IImage& destination, BlendMode mode, const Rect& rect, std::uint8_t opacity) {
  drawImageThrough(kernels, origin, clip, source, destination, mode, rect, opacity);
}

}  // namespace pixels

void fillRect(const Colour& colour, const ClipWindow* clip, IImage& destination, BlendMode mode, const Rect& rect,
              std::uint8_t opacity) {
  pixels::fillRectWith(pixels::activeKernelTable(), colour, clip, destination, mode, rect, opacity);
}

void drawImage(SourceOrigin origin, const ClipWindow* clip, const IImage& source, IImage& destination, BlendMode mode,
               const Rect& rect, std::uint8_t opacity) {
  drawImageThrough(pixels::activeKernelTable(), origin, clip, source, destination, mode, rect, opacity);
}

}  // namespace zelvor
