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
  // The visible sprites in drawing order: by priority, then by making.
  const SpriteManager& manager = ScreenCore::of(screen).scene.getManager();
  std::vector<std::pair<std::tuple<std::int32_t, std::uint64_t>, DrawRecord>> drawn;
  manager.forEach([&](std::uint32_t slot, const std::shared_ptr<ISprite>& sprite) {
    if (sprite->isVisible())
      drawn.push_back({{sprite->getPriority(), manager.getSequence(slot)}, drawRecordOf(*sprite)});
  });
  std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, record] : drawn) records.push_back(record);
}

void drawWholeFrame(std::span<const DrawRecord> records, IImage& frame) {
  for (const DrawRecord& record : records) {
    if (record.kind == DrawKind::FillRect) {
      fillRect(record.colour, nullptr, frame, record.blendMode, record.rect, record.opacity);
    } else {
      drawImage(record.origin, nullptr, *record.image, frame, record.blendMode, record.rect, record.opacity);
    }
  }
}

}  // namespace zelvor::bench
