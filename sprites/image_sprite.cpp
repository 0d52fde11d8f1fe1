// ImageSprite's own operations; see image_sprite.h.
#include "sprites/sprite_core.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zelvor {

ImageSprite::ImageSprite(std::unique_ptr<Core> core) : ISprite(std::move(core)) {}

std::shared_ptr<IImage> ImageSprite::getImage() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.image; });
}

void ImageSprite::setImage(std::shared_ptr<IImage> image) {
  // Checked before the lock is taken, so a null picture leaves the state untouched and nobody is
  // told.
  if (!image) throw std::invalid_argument("No picture given in zelvor::ImageSprite::setImage method.");
  // The picture the sprite let go of is released after the lock, where its
  // destructor cannot hold up a frame.
  std::shared_ptr<IImage> previous;
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    // The same picture with a part chosen is still a change: the part is dropped so the whole
    // picture shows again. setPicture also records the new picture's width and height, which
    // sourceRect and the natural size use.
    if (s.image == image && !s.part) return false;
    previous = s.image;
    s.setPicture(std::move(image));
    s.part.reset();
    return true;
  });
}

void ImageSprite::setSourceRect(const Rect& part) {
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    // Any part is stored as given, even one reaching outside the picture; only an equal part
    // reports nothing.
    if (s.part == part) return false;
    s.part = part;
    return true;
  });
}

Rect ImageSprite::getSourceRect() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.sourceRect(); });
}

namespace {

// Stores value in field when it differs; whether it did.
template <class Field, class Value>
bool store(Field& field, const Value& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

void ImageSprite::setFlip(Flip flip) {
  // Only the low two bits are kept, so a value such as 5 is stored as 1, Horizontal; store reports
  // nothing when that equals the current flip.
  SpriteCore::of(*this).update(SpriteChange::Look,
                               [&](SpriteState& s) { return store(s.flip, static_cast<std::uint8_t>(flip) & 3); });
}

Flip ImageSprite::getFlip() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return static_cast<Flip>(s.flip); });
}

void ImageSprite::setTurns(QuarterTurns turns) {
  SpriteCore::of(*this).update(SpriteChange::Look,
                               [&](SpriteState& s) { return store(s.turns, static_cast<std::uint8_t>(turns) & 3); });
}

QuarterTurns ImageSprite::getTurns() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return static_cast<QuarterTurns>(s.turns); });
}

void ImageSprite::setSize(std::int32_t width, std::int32_t height) {
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    // An explicit size is stored as an engaged optional; resetSize stores an empty one, and two
    // empty optionals compare equal, so a second reset reports nothing.
    return store(s.size, std::optional<std::pair<std::int32_t, std::int32_t>>(std::pair(width, height)));
  });
}

void ImageSprite::resetSize() {
  SpriteCore::of(*this).update(SpriteChange::Look, [](SpriteState& s) {
    return store(s.size, std::optional<std::pair<std::int32_t, std::int32_t>>());
  });
}

// Sizes come from 32-bit values (a size set, or a part's extent clipped to
// the 32-bit range), so they fit once clamped there.
std::int32_t ImageSprite::getWidth() const {
  // drawnSize yields 64-bit extents, either the size set or the natural one; the clamp keeps the
  // cast to 32 bits in range.
  return SpriteCore::of(*this).read([](const SpriteState& s) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(s.drawnSize().first, INT32_MIN, INT32_MAX));
  });
}

std::int32_t ImageSprite::getHeight() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(s.drawnSize().second, INT32_MIN, INT32_MAX));
  });
}

void ImageSprite::setFilter(ScaleFilter filter) {
  // Only Linear stores true; any other value, including one outside the enum, stores false and
  // reads back as Nearest.
  SpriteCore::of(*this).update(SpriteChange::Look,
                               [&](SpriteState& s) { return store(s.linear, filter == ScaleFilter::Linear); });
}

ScaleFilter ImageSprite::getFilter() const {
  return SpriteCore::of(*this).read(
      [](const SpriteState& s) { return s.linear ? ScaleFilter::Linear : ScaleFilter::Nearest; });
}

void ImageSprite::setTint(const Colour& colour) {
  SpriteCore::of(*this).update(SpriteChange::Look, [&](SpriteState& s) {
    // With no tint yet, any colour is a change; with one, the bytes decide, as for
    // FillRectSprite's colour.
    if (s.tint && std::memcmp(&*s.tint, &colour, sizeof colour) == 0) return false;
    s.tint = colour;
    return true;
  });
}

void ImageSprite::clearTint() {
  SpriteCore::of(*this).update(SpriteChange::Look, [](SpriteState& s) {
    // Clearing an absent tint reports nothing.
    if (!s.tint) return false;
    s.tint.reset();
    return true;
  });
}

std::optional<Colour> ImageSprite::getTint() const {
  return SpriteCore::of(*this).read([](const SpriteState& s) { return s.tint; });
}

}  // namespace zelvor
