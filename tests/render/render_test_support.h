// Small helpers shared by the render tests: readable printing of rectangles
// and a manager and drawer pair wired as a Screen wires them.
#pragma once

#include "pixels/rect.h"
#include "render/sprite_drawer.h"
#include "render/sprite_manager.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/random_scene.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace zelvor {

inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

}  // namespace zelvor

namespace zelvor::testing {

// A manager and a drawer over a screen of the given size, with the band
// height a Screen of that width would ask for.
struct SpriteWorld {
  std::shared_ptr<SpriteManager> manager = std::make_shared<SpriteManager>();
  std::shared_ptr<SpriteDrawer> drawer;

  SpriteWorld(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit)
      : drawer(std::make_shared<SpriteDrawer>(width, height, bandRowsLimit, manager)) {}

  // Every band's dirty rectangle, in band order.
  std::vector<Rect> bandRects() const {
    std::vector<Rect> rects;
    for (std::int32_t b = 0; b < drawer->getBandCount(); ++b) rects.push_back(drawer->getDirtyBounds(b));
    return rects;
  }

  // Builds the scene's sprites straight into this manager and drawer, as a
  // Screen would register them, and lets the scene remove them as a Screen
  // would. The world must outlive the scene's changes.
  void build(RandomScene& scene, int count) {
    scene.build(
        count,
        [this](std::int32_t id, const Rect& rect, std::int32_t priority, const Colour& colour) {
          auto sprite = std::make_shared<FillRectSprite>(manager, drawer, id, rect, priority, colour);
          manager->add(sprite);
          return sprite;
        },
        [this](std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image) {
          auto sprite = std::make_shared<ImageSprite>(manager, drawer, id, x, y, priority, std::move(image));
          manager->add(sprite);
          return sprite;
        },
        [this](const std::shared_ptr<ISprite>& sprite) { drawer->removeSprite(*sprite); });
  }
};

}  // namespace zelvor::testing
