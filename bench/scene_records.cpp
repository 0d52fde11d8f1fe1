// Collecting a scene's records and drawing them whole (benchmark thread).
#include "bench/scene_records.h"

#include "pixels/blend.h"
#include "render/sprite_manager.h"
#include "screen/screen_core.h"

namespace zelvor::bench {

SceneRecords::SceneRecords(std::int32_t width, std::int32_t height, const std::function<void(Screen&)>& build)
    : screen(nullptr, width, height) {
  build(screen);
  auto const manager = coreOf(screen).spriteManager;
  manager->sortIfNeeded();
  for (const SpriteEntry& entry : manager->getEntries()) {
    if (entry.sprite->isVisible()) records.push_back(entry.sprite->getDrawRecord());
  }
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
