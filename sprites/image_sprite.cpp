// ImageSprite: geometry and self-description; see image_sprite.h.
#include "sprites/image_sprite.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace zelvor {

namespace {

std::shared_ptr<IImage> required(std::shared_ptr<IImage> image, const char* method) {
  if (!image) throw std::invalid_argument(std::string("No picture given in ") + method + " method.");
  return image;
}

}  // namespace

ImageSprite::ImageSprite(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer, std::int32_t id,
                         std::int32_t x, std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image)
    : SpriteBase(std::move(manager), std::move(drawer), id, x, y, priority),
      image(required(std::move(image), "zelvor::ImageSprite::ImageSprite")) {}

void ImageSprite::setImage(std::shared_ptr<IImage> newImage) {
  required(newImage, "zelvor::ImageSprite::setImage");
  if (newImage == image && !part) return;
  changeLook([&] {
    image = std::move(newImage);
    part.reset();
  });
}

void ImageSprite::setSourceRect(const Rect& newPart) {
  if (part == newPart) return;
  changeLook([&] { part = newPart; });
}

Rect ImageSprite::getSourceRect() const { return part.value_or(Rect{0, 0, image->getWidth(), image->getHeight()}); }

// Near the ends of the 32-bit range the far edges stop at the end.
Rect ImageSprite::bounds() const {
  Rect const shown = getSourceRect();
  return rectAt(getX(), getY(), std::int64_t{shown.right} - shown.left, std::int64_t{shown.bottom} - shown.top);
}

DrawRecord ImageSprite::getDrawRecord() const {
  Rect const shown = getSourceRect();
  DrawRecord record = baseRecord(DrawKind::Image);
  record.origin = {shown.left, shown.top};
  record.image = image.get();
  return record;
}

}  // namespace zelvor
