// Draw items: made once per change of a sprite, drawn per part; see
// draw_item.h.
//
// An item draws exactly what fillRect or drawImage would draw for its record
// into a screen-sized destination through a clip window: intersecting the
// record's rectangle with the screen (and the picture) once, and with each
// part later, cuts the same pixels as cutting with all of them at every
// call, and every pixel keeps the source pixel it was given.
#include "render/draw_item.h"

#include "image/exact_image.h"
#include "image/pixel_lock.h"

#include <algorithm>

namespace zelvor {

namespace {

DrawItem nothing() {
  DrawItem item{};
  item.kind = DrawItem::Kind::Nothing;
  return item;
}

DrawItem makeFillItem(const DrawRecord& record, const Rect& shown, const pixels::KernelTable& kernels) {
  pixels::FillOperation const operation = pixels::settleFill(kernels, record.colour, record.blendMode, record.opacity);
  if (!operation.kernel) return nothing();
  DrawItem item{};
  item.rect = shown;
  item.kind = DrawItem::Kind::Fill;
  item.whole = shown == record.rect;
  item.fill = {operation.kernel, operation.colour};
  return item;
}

DrawItem makeImageItem(const DrawRecord& record, Rect shown, const pixels::KernelTable& kernels,
                       const PictureView& picture) {
  if (picture.width <= 0 || picture.height <= 0) return nothing();
  // Screen column x shows source column x + dx, and row y source row y + dy;
  // 64 bits, since the origin may lie far from the rectangle.
  std::int64_t const dx = std::int64_t{record.origin.x} - record.rect.left;
  std::int64_t const dy = std::int64_t{record.origin.y} - record.rect.top;
  // Within the screen already, so the results fit 32 bits again.
  shown = {static_cast<std::int32_t>(std::max<std::int64_t>(shown.left, -dx)),
           static_cast<std::int32_t>(std::max<std::int64_t>(shown.top, -dy)),
           static_cast<std::int32_t>(std::min<std::int64_t>(shown.right, picture.width - dx)),
           static_cast<std::int32_t>(std::min<std::int64_t>(shown.bottom, picture.height - dy))};
  if (!hasArea(shown)) return nothing();
  pixels::ImageOperation const operation =
      pixels::settleImage(kernels, picture.format, record.blendMode, record.opacity, shown.right - shown.left);
  if (!operation.kernel) return nothing();
  auto const sourceX = static_cast<std::int32_t>(shown.left + dx);
  auto const sourceY = static_cast<std::int32_t>(shown.top + dy);

  DrawItem item{};
  item.rect = shown;
  item.whole = shown == record.rect;
  if (!picture.pixels) {
    item.kind = DrawItem::Kind::ForeignImage;
    item.foreign = {operation.kernel, picture.image, {sourceX, sourceY}, operation.opacityWeight};
    return item;
  }
  std::int32_t const bytes = bytesPerPixel(picture.format);
  item.kind = DrawItem::Kind::Image;
  item.image = {operation.kernel,
                operation.fitted,
                picture.pixels + std::ptrdiff_t{sourceY} * picture.pitch + std::ptrdiff_t{sourceX} * bytes,
                picture.pitch,
                bytes,
                operation.opacityWeight};
  return item;
}

}  // namespace

PictureView viewOf(const IImage& image) {
  if (const Image* const own = exactImage(image)) {
    return {&image,
            own->Image::getWidth(),
            own->Image::getHeight(),
            own->Image::getPitch(),
            own->Image::getFormat(),
            own->Image::lockPixelsConst()};
  }
  return {&image, image.getWidth(), image.getHeight(), image.getPitch(), image.getFormat(), nullptr};
}

DrawItem makeTransformedItem(const DrawRecord& record, const Rect& shown, const pixels::KernelTable& kernels,
                             const PictureView& picture, TransformedPicture* storage) {
  if (!storage) return nothing();
  pixels::TransformSettings settings{};
  settings.picture = {picture.pixels, picture.pitch, picture.format, picture.width, picture.height};
  settings.part = record.transform.part;
  settings.destination = record.rect;
  settings.flip = static_cast<pixels::Flip>(record.transform.flip & 3);
  settings.turns = static_cast<pixels::QuarterTurns>(record.transform.turns & 3);
  settings.filter = record.transform.linear ? pixels::Filter::Linear : pixels::Filter::Nearest;
  if (record.transform.tinted) {
    std::uint32_t const tint = record.transform.tint;
    settings.tint = pixels::Tint{static_cast<std::uint8_t>(tint >> 16), static_cast<std::uint8_t>(tint >> 8),
                                 static_cast<std::uint8_t>(tint)};
  }
  settings.mode = record.blendMode;
  settings.opacity = record.opacity;
  if (!picture.pixels) {
    // Settled with the picture's pixels locked, only to learn what it
    // covers; each part settles again with them locked.
    ConstPixelLock const pixels(picture.image);
    settings.picture.pixels = pixels.get();
    pixels::SettledTransform const settled = pixels::settleTransformedImage(kernels, settings);
    Rect const drawn = overlap(settled.covered, shown);
    if (!hasArea(drawn)) return nothing();
    settings.picture.pixels = nullptr;
    *storage = TransformedPicture{settled.operation, settings, picture.image};
    DrawItem item{};
    item.rect = drawn;
    item.kind = DrawItem::Kind::Transformed;
    item.transformed = storage;
    return item;
  }
  pixels::SettledTransform const settled = pixels::settleTransformedImage(kernels, settings);
  Rect const drawn = overlap(settled.covered, shown);
  if (!hasArea(drawn)) return nothing();
  *storage = TransformedPicture{settled.operation, settings, nullptr};
  DrawItem item{};
  item.rect = drawn;
  item.kind = DrawItem::Kind::Transformed;
  item.transformed = storage;
  return item;
}

DrawItem makeDrawItem(const DrawRecord& record, bool visible, std::int32_t screenWidth, std::int32_t screenHeight,
                      const pixels::KernelTable& kernels, TransformedPicture* storage) {
  Rect shown = overlap(record.rect, {0, 0, screenWidth, screenHeight});
  // The clip cuts what the sprite draws: the item is no longer whole.
  if (record.clipped) shown = overlap(shown, record.clip);
  if (!visible || !hasArea(shown)) return nothing();
  DrawItem item = nothing();
  switch (record.kind) {
    case DrawKind::FillRect: item = makeFillItem(record, shown, kernels); break;
    case DrawKind::Image:
      if (!record.image) break;
      item = record.transformed ? makeTransformedItem(record, shown, kernels, viewOf(*record.image), storage)
                                : makeImageItem(record, shown, kernels, viewOf(*record.image));
      break;
    default: break;
  }
  // Moved, a clipped item would meet its clip anew.
  if (record.clipped) item.whole = false;
  return item;
}

void drawOtherItemPart(const DrawItem& item, const Rect& part, std::uint8_t* rows, std::ptrdiff_t pitch,
                       std::int32_t rowsTop) {
  pixels::DestinationArea const area{rows + (part.top - rowsTop) * pitch + std::ptrdiff_t{part.left} * 4, pitch,
                                     part.right - part.left, part.bottom - part.top};
  std::int32_t const skipX = part.left - item.rect.left;
  std::int32_t const skipY = part.top - item.rect.top;
  switch (item.kind) {
    case DrawItem::Kind::Fill: item.fill.kernel(area, item.fill.colour); break;
    case DrawItem::Kind::ForeignImage: {
      const IImage& source = *item.foreign.source;
      ConstPixelLock const pixels(&source);
      std::ptrdiff_t const sourcePitch = source.getPitch();
      std::ptrdiff_t const x = item.foreign.origin.x + skipX;
      std::ptrdiff_t const y = item.foreign.origin.y + skipY;
      item.foreign.kernel(area, {pixels.get() + y * sourcePitch + x * bytesPerPixel(source.getFormat()), sourcePitch},
                          item.foreign.opacityWeight);
      break;
    }
    case DrawItem::Kind::Transformed: {
      const TransformedPicture& picture = *item.transformed;
      if (!picture.foreign) {
        pixels::drawTransformedPart(picture.operation, part, rows, pitch, rowsTop);
        break;
      }
      ConstPixelLock const pixels(picture.foreign);
      pixels::TransformSettings settings = picture.settings;
      settings.picture.pixels = pixels.get();
      pixels::drawTransformedPart(pixels::settleTransformedImage(pixels::activeKernelTable(), settings).operation, part,
                                  rows, pitch, rowsTop);
      break;
    }
    case DrawItem::Kind::Image:  // drawn by drawItemPart itself
    case DrawItem::Kind::Nothing: break;
  }
}

}  // namespace zelvor
