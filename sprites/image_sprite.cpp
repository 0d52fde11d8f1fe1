// ImageSprite's own operations; see image_sprite.h.
#include "sprites/sprite_core.h"

#include <stdexcept>
#include <utility>

namespace zelvor {

ImageSprite::ImageSprite(std::unique_ptr<Core> core) : ISprite(std::move(core)) {}

std::shared_ptr<IImage> ImageSprite::getImage() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.image; });
}

void ImageSprite::setImage(std::shared_ptr<IImage> image) {
  if (!image) throw std::invalid_argument("No picture given in zelvor::ImageSprite::setImage method.");
  // The picture the sprite let go of is released after the lock, where its
  // destructor cannot hold up a frame.
  std::shared_ptr<IImage> previous;
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    if (s.image == image && !s.part) return false;
    previous = s.image;
    s.setPicture(std::move(image));
    s.part.reset();
    return true;
  });
}

void ImageSprite::setSourceRect(const Rect& part) {
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    if (s.part == part) return false;
    s.part = part;
    return true;
  });
}

Rect ImageSprite::getSourceRect() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.sourceRect(); });
}

}  // namespace zelvor
