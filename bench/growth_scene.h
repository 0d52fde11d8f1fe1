// The scaled scenes of the growth table: the demonstration's kind of scene
// (a white background, translucent 64 × 64 pictures, flakes drawn with Add)
// on larger screens and with more flakes, from a seeded generator, so that
// every run and every case draws the same scene. Built on the benchmark's
// thread before the Screen starts; the flakes then move on the render thread
// (app/flake.h).
#pragma once

#include "app/flake.h"
#include "image/image.h"
#include "screen/screen.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelvor::bench {

struct GrowthScene {
  std::int32_t width;
  std::int32_t height;
  std::int32_t flakes;

  // 50 per 800 × 600, as in the demonstration, rounded to the nearest.
  std::int32_t pictures() const;
  // The background, the pictures and the flakes.
  std::int32_t sprites() const { return 1 + pictures() + flakes; }
  // "800x600/951": the screen and the sprite count.
  std::string name() const;
};

// Smallest first: 800 × 600 with the demonstration's 900 flakes, 10 and 100
// times as many, then larger screens at the demonstration's density.
std::span<const GrowthScene> growthScenes();

// The demonstration's pictures, as the build draws them: the 64 × 64 Bgra32
// picture and the two flakes, 8 × 8 Bgra32 and 16 × 16 GrayAlpha16. Loaded
// once; throws std::runtime_error when one has another size or layout.
struct ScenePictures {
  std::shared_ptr<IImage> picture;
  std::shared_ptr<IImage> smallFlake;
  std::shared_ptr<IImage> largeFlake;
};
const ScenePictures& scenePictures();

// Creates and shows the scene's sprites on the Screen, bottom first: the
// white background, the pictures (opacity 128, Normal, each over the one
// before) and the flakes (Add, opacity 32 to 192, alternately small and
// large, vertical speed 1 to 4), at seeded positions. Returns the flakes in
// creation order.
std::vector<Flake> buildGrowthScene(Screen& screen, const GrowthScene& scene);

}  // namespace zelvor::bench
