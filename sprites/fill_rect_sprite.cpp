// FillRectSprite: geometry and self-description; see fill_rect_sprite.h.
#include "sprites/fill_rect_sprite.h"

#include <cstring>
#include <utility>

namespace zelvor {

FillRectSprite::FillRectSprite(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer,
                               std::int32_t id, const Rect& rect, std::int32_t priority, const Colour& colour)
    : SpriteBase(std::move(manager), std::move(drawer), id, rect.left, rect.top, priority),
      width(std::int64_t{rect.right} - rect.left),
      height(std::int64_t{rect.bottom} - rect.top),
      colour(colour) {}

void FillRectSprite::setColour(const Colour& newColour) {
  if (std::memcmp(&newColour, &colour, sizeof colour) == 0) return;
  changeLook([&] { colour = newColour; });
}

void FillRectSprite::setSize(std::int32_t newWidth, std::int32_t newHeight) {
  if (newWidth == width && newHeight == height) return;
  changeLook([&] {
    width = newWidth;
    height = newHeight;
  });
}

// Moving keeps the size, even of a rect stored inverted: the far edges follow
// the corner. Near the ends of the 32-bit range they stop at the end.
Rect FillRectSprite::bounds() const { return rectAt(getX(), getY(), width, height); }

DrawRecord FillRectSprite::getDrawRecord() const {
  DrawRecord record = baseRecord(DrawKind::FillRect);
  record.colour = colour;
  record.image = nullptr;
  return record;
}

}  // namespace zelvor
