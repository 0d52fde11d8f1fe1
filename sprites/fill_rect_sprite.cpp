// FillRectSprite's own operations; see fill_rect_sprite.h.
#include "sprites/sprite_core.h"

#include <cstring>
#include <utility>

namespace zelvor {

FillRectSprite::FillRectSprite(std::unique_ptr<Core> core) : ISprite(std::move(core)) {}

void FillRectSprite::setColour(const Colour& colour) {
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    // Colours are compared byte for byte, so only a difference in the stored bytes counts;
    // returning false keeps update from telling the listener, so an unchanged colour redraws
    // nothing.
    if (std::memcmp(&s.colour, &colour, sizeof colour) == 0) return false;
    s.colour = colour;
    return true;
  });
}

Colour FillRectSprite::getColour() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.colour; });
}

void FillRectSprite::setSize(std::int32_t width, std::int32_t height) {
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    // A size equal to the stored one reports nothing; otherwise the new extents replace the stored
    // 64-bit width and height, and x, y stay put.
    if (s.width == width && s.height == height) return false;
    s.width = width;
    s.height = height;
    return true;
  });
}

std::int64_t FillRectSprite::getWidth() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.width; });
}

std::int64_t FillRectSprite::getHeight() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.height; });
}

}  // namespace zelvor
