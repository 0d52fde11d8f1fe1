// Collecting a scene's records and drawing them whole (benchmark thread).
#include "bench/scene_records.h"

#include "pixels/blend.h"
#include "screen/screen_core.h"
#include "sprites/sprite_core.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace zelvor::bench {

SceneRecords::SceneRecords(std::int32_t width, std::int32_t height, const std::function<void(Screen&)>& build)
    : screen(nullptr, width, height) {
  build(screen);
  // Only visible sprites get a record, so there can be fewer records than sprites; their order is
  // the one spritesInDrawingOrder returns.
  for (const auto& sprite : spritesInDrawingOrder(screen)) {
    if (sprite->isVisible()) records.push_back(drawRecordOf(*sprite));
  }
}

std::vector<std::shared_ptr<ISprite>> spritesInDrawingOrder(Screen& screen) {
  const SpriteManager& manager = ScreenCore::of(screen).scene.getManager();
  // Each key is a (priority, sequence) tuple; tuples compare priority first, so (0, 7) sorts
  // before (0, 9), and (0, 9) sorts before (1, 2).
  std::vector<std::pair<std::tuple<std::int32_t, std::uint64_t>, std::shared_ptr<ISprite>>> keyed;
  manager.forEach([&](std::uint32_t slot, const std::shared_ptr<ISprite>& sprite) {
    keyed.push_back({{sprite->getPriority(), manager.getSequence(slot)}, sprite});
  });
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<ISprite>> sprites;
  // The shared pointers are moved out of keyed, which is discarded on return.
  for (auto& [key, sprite] : keyed) sprites.push_back(std::move(sprite));
  return sprites;
}

void drawWholeFrame(std::span<const DrawRecord> records, IImage& frame) {
  // Records are drawn in span order, so later ones land over earlier ones; every kind other than
  // FillRect goes to drawImage and dereferences record.image.
  for (const DrawRecord& record : records) {
    if (record.kind == DrawKind::FillRect) {
      fillRect(record.colour, nullptr, frame, record.blendMode, record.rect, record.opacity);
    } else {
      drawImage(record.origin, nullptr, *record.image, frame, record.blendMode, record.rect, record.opacity);
    }
  }
}

}  // namespace zelvor::bench
