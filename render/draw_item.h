// A sprite's DrawRecord made ready to draw: clipped to the screen (and, for a
// picture, to the picture), its case settled to one kernel, and its source's
// first pixel found. All of that is the same for every band and run the
// sprite meets, so it is worked out once, when the sprite changes, and a
// drawing thread only cuts the item to the part it draws and calls the
// kernel.
//
// Made and replaced under the Screen's frame lock, whenever its sprite
// changes; read by the drawing threads while the render thread holds it.
#pragma once

#include "image/image.h"
#include "pixels/kernel_tables.h"
#include "pixels/rect.h"
#include "pixels/transformed_image.h"
#include "sprites/draw_record.h"

#include <cstddef>
#include <cstdint>

namespace zelvor {

// A transformed picture's operation, kept beside the items (it is large, and
// few sprites have one): settled once for the library's own Image; for any
// other IImage, the settings, settled again for each part with the picture
// locked.
struct TransformedPicture {
  pixels::TransformedImage operation;
  pixels::TransformSettings settings;
  const IImage* foreign = nullptr;
};

// One cache line, where it starts: a frame reads the items of a band at
// scattered slots, and one line asked for ahead is then the whole item.
struct alignas(64) DrawItem {
  enum class Kind : std::int32_t {
    Nothing,  // draws no pixel: hidden, transparent, off the screen...
    Fill,
    Image,         // a picture of the library's own Image, whose pixels stay put
    ForeignImage,  // any other IImage, locked for every part drawn
    Transformed,   // a picture drawn mirrored, turned, stretched or tinted
  };

  // Screen pixels the item draws: inside the screen, with area, unless Kind
  // is Nothing.
  Rect rect;
  Kind kind;
  // Whether rect is the sprite's whole bounds, nothing of them cut away by
  // the screen or the picture's edges: such an item drawn elsewhere is the
  // same item with its rect moved.
  bool whole;
  union {
    struct {
      pixels::FillKernel kernel;
      pixels::FillColour colour;
    } fill;
    struct {
      pixels::ImageKernel kernel;  // for parts of any width
      pixels::ImageKernel fitted;  // for parts as wide as rect
      const std::uint8_t* first;   // the source pixel at rect's top-left corner
      std::int32_t pitch;
      std::int32_t bytesPerPixel;
      std::uint32_t opacityWeight;
    } image;
    struct {
      pixels::ImageKernel kernel;
      const IImage* source;
      SourceOrigin origin;  // the source pixel at rect's top-left corner
      std::uint32_t opacityWeight;
    } foreign;
    const TransformedPicture* transformed;
  };
};

// What an item needs of a picture: its size, layout and, for exactly the
// library's own Image (image/exact_image.h), the pixels.
struct PictureView {
  const IImage* image;
  std::int32_t width;
  std::int32_t height;
  std::int32_t pitch;
  PixelFormat format;
  const std::uint8_t* pixels;  // null for any other IImage, locked for every part drawn
};
PictureView viewOf(const IImage& image);

// A record as drawn on a screen of the given size: Kind Nothing for a hidden
// sprite (visible false) or one that would draw nothing. A transformed
// record's operation is settled into *storage, which the item then points
// at; without storage (null) such a record draws nothing.
DrawItem makeDrawItem(const DrawRecord& record, bool visible, std::int32_t screenWidth, std::int32_t screenHeight,
                      const pixels::KernelTable& kernels, TransformedPicture* storage = nullptr);

static_assert(sizeof(DrawItem) == 64);

// The part of an item of any other kind than Image (part: inside the item,
// with area).
void drawOtherItemPart(const DrawItem& item, const Rect& part, std::uint8_t* rows, std::ptrdiff_t pitch,
                       std::int32_t rowsTop);

// Draws the part of the item inside clip (screen coordinates; the caller
// has checked that they overlap) into rows whose first is screen row
// rowsTop, column 0. Inline, as most items of a busy frame are small
// pictures whose call costs about as much as their pixels: the kernel's
// call is then the only one.
inline void drawItemPart(const DrawItem& item, const Rect& clip, std::uint8_t* rows, std::ptrdiff_t pitch,
                         std::int32_t rowsTop) {
  Rect const part = overlap(item.rect, clip);
  if (!hasArea(part)) return;
  if (item.kind != DrawItem::Kind::Image) {
    drawOtherItemPart(item, part, rows, pitch, rowsTop);
    return;
  }
  std::int32_t const width = part.right - part.left;
  std::ptrdiff_t const skipX = part.left - item.rect.left;
  std::ptrdiff_t const skipY = part.top - item.rect.top;
  // A part as wide as the item: a whole sprite in a band, the common case.
  pixels::ImageKernel const kernel = width == item.rect.right - item.rect.left ? item.image.fitted : item.image.kernel;
  kernel({rows + (part.top - rowsTop) * pitch + std::ptrdiff_t{part.left} * 4, pitch, width, part.bottom - part.top},
         {item.image.first + skipY * item.image.pitch + skipX * item.image.bytesPerPixel, item.image.pitch},
         item.image.opacityWeight);
}

}  // namespace zelvor
