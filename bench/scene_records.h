// A scene as the records of one full frame, for the cases that draw without
// the Screen's frame cycle (zelvor's drawing operations alone and the peers),
// and zelvor's drawing operations over them. Benchmark thread only.
#pragma once

#include "image/image.h"
#include "screen/screen.h"
#include "sprites/draw_record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zelvor::bench {

// The scene is built on a Screen that never starts; its sprites keep the
// pictures the records point to.
struct SceneRecords {
  SceneRecords(std::int32_t width, std::int32_t height, const std::function<void(Screen&)>& build);

  Screen screen;
  // The shown sprites' records in drawing order, as beginFrame collects them.
  std::vector<DrawRecord> records;
};

// The Screen's sprites in drawing order: by priority, then by making.
std::vector<std::shared_ptr<ISprite>> spritesInDrawingOrder(Screen& screen);

// One fillRect or drawImage call per record, straight into the frame (a
// Bgrx32 image), without bands or clip.
void drawWholeFrame(std::span<const DrawRecord> records, IImage& frame);

}  // namespace zelvor::bench
