// ImageSprite: geometry and self-description; see image_sprite.h.
#include "sprites/image_sprite.h"

#include <utility>

namespace zelvor {

ImageSprite::ImageSprite(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer, std::int32_t id,
                         std::int32_t x, std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image)
    : SpriteBase(std::move(manager), std::move(drawer), id, x, y, priority), image(std::move(image)) {}

// Near the ends of the 32-bit range the far edges stop at the end.
Rect ImageSprite::bounds() const { return rectAt(getX(), getY(), image->getWidth(), image->getHeight()); }

DrawRecord ImageSprite::getDrawRecord() const {
  DrawRecord record = baseRecord(DrawKind::Image);
  record.origin = {0, 0};
  record.image = image.get();
  return record;
}

}  // namespace zelvor
