// The scaled scenes and their pictures (benchmark thread, before the Screen
// starts).
#include "bench/growth_scene.h"

#include "image/load_image.h"
#include "pixels/colour.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace zelvor::bench {
namespace {

// The demonstration's screen area and picture count. pictures() scales the count by each scene's
// area over this one, so the picture density stays the same on every screen size.
constexpr double demoArea = 800.0 * 600.0;
constexpr double demoPictures = 50;

// Each entry is width, height and flake count. The first is 800 × 600 with 900 flakes, which gives
// 1 + 50 + 900 = 951 sprites and the name "800x600/951".
constexpr GrowthScene scenes[] = {
    {800, 600, 900},     {800, 600, 9'000},    {800, 600, 90'000},
    {1920, 1080, 3'900}, {3840, 2160, 15'600}, {3840, 2160, 150'000},
};

// Checks both width and height against one size, so only square pictures of the expected layout
// pass. Any mismatch throws with the full path in the message.
std::shared_ptr<IImage> loadPicture(const char* file, std::int32_t size, PixelFormat format) {
  std::string const path = std::string(ZELVOR_PICTURES_DIR) + "/" + file;
  std::shared_ptr<IImage> image = loadImage(path.c_str());
  if (image->getWidth() != size || image->getHeight() != size || image->getFormat() != format) {
    throw std::runtime_error(path + " is not the picture the growth scenes were made for");
  }
  return image;
}

// The opacities and the speed bound that buildGrowthScene draws its random values against.
constexpr std::int32_t pictureOpacity = 128;
constexpr std::int32_t lowestFlakeOpacity = 32;
constexpr std::int32_t highestFlakeOpacity = 192;
constexpr std::int32_t fastestFlake = 4;
// Fixed, so that every run and case draws the same scene.
constexpr std::uint32_t sceneSeed = 20240601;

}  // namespace

std::int32_t GrowthScene::pictures() const {
  // Rounds to the nearest. 1920 × 1080 gives 50 × 2073600 / 480000 = 216, and 3840 × 2160 gives
  // 864.
  return static_cast<std::int32_t>(std::lround(demoPictures * width * height / demoArea));
}

std::string GrowthScene::name() const {
  return std::to_string(width) + "x" + std::to_string(height) + "/" + std::to_string(sprites());
}

std::span<const GrowthScene> growthScenes() { return scenes; }

// A function-local static, so the pictures load on the first call only. If a load throws, the
// initialisation is not complete and the next call tries again.
const ScenePictures& scenePictures() {
  static ScenePictures const pictures{loadPicture("load.gra", 64, Bgra32), loadPicture("snow2.png", 8, Bgra32),
                                      loadPicture("snow.png", 16, GrayAlpha16)};
  return pictures;
}

std::vector<Flake> buildGrowthScene(Screen& screen, const GrowthScene& scene) {
  const ScenePictures& pictures = scenePictures();
  // Raw draws reduced by %, the same with every standard library.
  std::mt19937 random(sceneSeed);
  // Returns 0 to bound − 1. The bound must be at least 1, so every screen must be at least as wide
  // and tall as the picture.
  auto const below = [&](std::int32_t bound) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(bound));
  };

  // The background takes id 0 and priority 0. Each picture then takes the next id and a higher
  // priority than the one before, so it lies over it.
  std::int32_t id = 0;
  std::int32_t priority = 0;
  screen.createFillRectSprite(id++, Rect{0, 0, scene.width, scene.height}, priority++, Colour{Rgb, {255, 255, 255, 0}})
      ->show();

  std::int32_t const pictureSize = pictures.picture->getWidth();
  for (std::int32_t k = 0; k < scene.pictures(); ++k) {
    // The + 1 lets a picture touch the right edge. With an 800-wide screen and a 64-wide picture,
    // x runs from 0 to 736, so x + 64 never passes 800.
    std::int32_t const x = below(scene.width - pictureSize + 1);
    std::int32_t const y = below(scene.height - pictureSize + 1);
    auto const sprite = screen.createImageSprite(id++, x, y, priority++, pictures.picture);
    sprite->setOpacity(pictureOpacity);
    sprite->show();
  }

  std::vector<Flake> flakes;
  flakes.reserve(static_cast<std::size_t>(scene.flakes));
  for (std::int32_t k = 0; k < scene.flakes; ++k) {
    // Flakes may start anywhere on the screen, so those near the right or bottom edge reach past
    // it.
    std::int32_t const x = below(scene.width);
    std::int32_t const y = below(scene.height);
    std::int32_t const speed = 1 + below(fastestFlake);
    // 32 + below(161) gives opacities from 32 to 192.
    std::int32_t const opacity = lowestFlakeOpacity + below(highestFlakeOpacity - lowestFlakeOpacity + 1);
    // Every flake shares the priority after the last picture, since priority is not advanced here,
    // while each flake gets its own id. The draws run in the order x, y, speed, opacity for every
    // flake, so reordering them changes the scene.
    auto sprite = screen.createImageSprite(id, x, y, priority, k % 2 == 0 ? pictures.smallFlake : pictures.largeFlake);
    sprite->setBlendMode(Add);
    sprite->setOpacity(static_cast<std::uint8_t>(opacity));
    sprite->show();
    // The id written here is the sprite's own id; it is advanced only after being read.
    flakes.push_back(Flake{id++, 0, speed, opacity, std::move(sprite)});
  }
  return flakes;
}

}  // namespace zelvor::bench
