// The operations every sprite has: each takes the Screen's scene lock, reads
// or stores the sprite's state, and tells the render side of a change that
// stored something new (sprite_core.h).
#include "sprites/sprite_core.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace zelvor {

// Gives the library's code the private part behind a public sprite; the const overload serves
// read-only callers such as drawRecordOf.
SpriteCore& SpriteCore::of(ISprite& sprite) { return *sprite.core; }
const SpriteCore& SpriteCore::of(const ISprite& sprite) { return *sprite.core; }

ISprite::ISprite(std::unique_ptr<Core> core) : core(std::move(core)) {}

// Registered sprites are held by their Screen, so the last reference to one
// goes only once it is unregistered: nothing here needs the lock.
ISprite::~ISprite() = default;

std::int32_t ISprite::getId() const {
  // Even the id, fixed at creation, is read under the lock.
  return core->read([](const SpriteState& s) { return s.id; });
}

void ISprite::setPosition(std::int32_t x, std::int32_t y) {
  core->update(SpriteChange::Position, [&](SpriteState& s) {
    // A move is reported as Position rather than Look, so the listener may reuse work done for the
    // old place; an unchanged position reports nothing.
    if (s.x == x && s.y == y) return false;
    s.x = x;
    s.y = y;
    return true;
  });
}

std::int32_t ISprite::getX() const {
  return core->read([](const SpriteState& s) { return s.x; });
}

std::int32_t ISprite::getY() const {
  return core->read([](const SpriteState& s) { return s.y; });
}

Rect ISprite::getBounds() const {
  return core->read([](const SpriteState& s) { return s.bounds(); });
}

void ISprite::show() {
  // std::exchange returns the old flag: show counts as a change only when the sprite was hidden,
  // hide only when it was shown.
  core->update(SpriteChange::Look, [](SpriteState& s) { return !std::exchange(s.visible, true); });
}

void ISprite::hide() {
  core->update(SpriteChange::Look, [](SpriteState& s) { return std::exchange(s.visible, false); });
}

bool ISprite::isVisible() const {
  return core->read([](const SpriteState& s) { return s.visible; });
}

void ISprite::setOpacity(std::uint8_t opacity) {
  // The exchange hands back the old opacity, which differs from the new one exactly when something
  // new was stored: 255 to 128 reports, 128 to 128 does not.
  core->update(SpriteChange::Look, [&](SpriteState& s) { return std::exchange(s.opacity, opacity) != opacity; });
}

std::uint8_t ISprite::getOpacity() const {
  return core->read([](const SpriteState& s) { return s.opacity; });
}

void ISprite::setBlendMode(BlendMode mode) {
  core->update(SpriteChange::Look, [&](SpriteState& s) { return std::exchange(s.blendMode, mode) != mode; });
}

BlendMode ISprite::getBlendMode() const {
  return core->read([](const SpriteState& s) { return s.blendMode; });
}

void ISprite::setPriority(std::int32_t priority) {
  // Reported under its own change kind, so the listener can reorder without treating it as a new
  // look.
  core->update(SpriteChange::Priority, [&](SpriteState& s) { return std::exchange(s.priority, priority) != priority; });
}

std::int32_t ISprite::getPriority() const {
  return core->read([](const SpriteState& s) { return s.priority; });
}

void ISprite::setClipRect(const Rect& clip) {
  core->update(SpriteChange::Look, [&](SpriteState& s) {
    if (s.clip == clip) return false;
    s.clip = clip;
    return true;
  });
}

void ISprite::clearClipRect() {
  core->update(SpriteChange::Look, [](SpriteState& s) {
    if (!s.clip) return false;
    s.clip.reset();
    return true;
  });
}

std::optional<Rect> ISprite::getClipRect() const {
  return core->read([](const SpriteState& s) { return s.clip; });
}

bool ISprite::isRegistered() const {
  // Taken directly rather than through read, since the slot and the listener are both guarded by
  // this lock; registered needs a slot from the render side and a Screen still linked.
  FrameLockGuard const lock(core->link->lock);
  return core->slot != Core::unregistered && core->link->listener != nullptr;
}

namespace {

std::shared_ptr<IImage> required(std::shared_ptr<IImage> image, const char* method) {
  // The message names the public method, e.g. No picture given in
  // zelvor::Screen::createImageSprite method.
  if (!image) throw std::invalid_argument(std::string("No picture given in ") + method + " method.");
  return image;
}

}  // namespace

std::shared_ptr<FillRectSprite> makeFillRectSprite(std::shared_ptr<SceneLink> link, std::int32_t id, const Rect& rect,
                                                   std::int32_t priority, const Colour& colour) {
  SpriteState state;
  state.kind = SpriteKind::FillRect;
  state.id = id;
  state.x = rect.left;
  state.y = rect.top;
  state.priority = priority;
  // Width and height are worked out in 64 bits: a rect from left -2,000,000,000 to right
  // 2,000,000,000 is 4,000,000,000 wide, more than an int32 holds.
  state.width = std::int64_t{rect.right} - rect.left;
  state.height = std::int64_t{rect.bottom} - rect.top;
  state.colour = colour;
  return std::make_shared<FillRectSprite>(std::make_unique<SpriteCore>(std::move(link), std::move(state)));
}

std::shared_ptr<ImageSprite> makeImageSprite(std::shared_ptr<SceneLink> link, std::int32_t id, std::int32_t x,
                                             std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image) {
  SpriteState state;
  state.kind = SpriteKind::Image;
  state.id = id;
  state.x = x;
  state.y = y;
  state.priority = priority;
  // required throws before any sprite is made, so a null picture leaves nothing behind.
  state.setPicture(required(std::move(image), "zelvor::Screen::createImageSprite"));
  return std::make_shared<ImageSprite>(std::make_unique<SpriteCore>(std::move(link), std::move(state)));
}

DrawRecord drawRecordOf(const ISprite& sprite) {
  // The whole record is built inside one locked read, so it never mixes state from before and
  // after a change on another thread.
  return SpriteCore::of(sprite).read([](const SpriteState& s) { return s.record(); });
}

}  // namespace zelvor
