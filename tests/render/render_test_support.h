// Small helpers shared by the render tests: readable printing of rectangles
// and a sprite scene wired as a Screen wires it, without a Screen.
#pragma once

#include "pixels/rect.h"
#include "render/sprite_scene.h"
#include "sprites/sprite_core.h"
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

// A Screen's sprites without the Screen: their registry and drawer over a
// screen of the given size, with the given limit on rows per band. Used on
// one thread.
struct SpriteWorld {
  SpriteScene scene;

  SpriteWorld(std::int32_t width, std::int32_t height, std::uint32_t bandRowsLimit)
      : scene(width, height, bandRowsLimit) {}

  SpriteDrawer& drawer() { return scene.getDrawer(); }
  SpriteManager& manager() { return scene.getManager(); }

  // Registered, hidden sprites, as a Screen makes them.
  std::shared_ptr<FillRectSprite> fill(std::int32_t id, const Rect& rect, std::int32_t priority, const Colour& colour) {
    auto sprite = makeFillRectSprite(scene.getLink(), id, rect, priority, colour);
    scene.add(sprite);
    return sprite;
  }
  std::shared_ptr<ImageSprite> image(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t priority,
                                     std::shared_ptr<IImage> picture) {
    auto sprite = makeImageSprite(scene.getLink(), id, x, y, priority, std::move(picture));
    scene.add(sprite);
    return sprite;
  }

  // Every band's dirty rectangle, in band order.
  std::vector<Rect> bandRects() {
    std::vector<Rect> rects;
    for (std::int32_t b = 0; b < drawer().getBandCount(); ++b) rects.push_back(drawer().getDirtyBounds(b));
    return rects;
  }

  // Builds the scene's sprites straight into this world, and lets the scene
  // remove them as a Screen would. The world must outlive the scene's
  // changes.
  void build(RandomScene& random, int count) {
    random.build(
        count,
        [this](std::int32_t id, const Rect& rect, std::int32_t priority, const Colour& colour) {
          return fill(id, rect, priority, colour);
        },
        [this](std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t priority,
               std::shared_ptr<IImage> picture) { return image(id, x, y, priority, std::move(picture)); },
        [this](const std::shared_ptr<ISprite>& sprite) { scene.remove(*sprite); });
  }
};

}  // namespace zelvor::testing
