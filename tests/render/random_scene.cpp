// Seeded random sprite scenes; see random_scene.h.
#include "tests/render/random_scene.h"

#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/reference_compositor.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace zelvor::testing {

namespace {

struct PictureShape {
  PixelFormat format;
  std::int32_t width;
  std::int32_t height;
};

// Every format, widths around the 8-pixel groups of the wide paths, and a
// picture with no columns (whose bounds are empty).
constexpr PictureShape pictureShapes[] = {
    {Gray8, 1, 1},  {Gray8, 19, 7},   {Bgr24, 5, 3},   {Bgr24, 33, 20}, {GrayAlpha16, 16, 16}, {GrayAlpha16, 9, 30},
    {Bgra32, 8, 8}, {Bgra32, 64, 41}, {Bgrx32, 7, 12}, {Bgrx32, 40, 2}, {Bgra32, 0, 5},
};

// A picture of another class than Image: the renderer must lock it for every
// read, as it cannot know where its pixels are otherwise.
class ForeignPicture : public IImage {
 public:
  ForeignPicture(std::shared_ptr<Image> image, std::shared_ptr<std::atomic<int>> locks)
      : image(std::move(image)), locks(std::move(locks)) {}
  std::int32_t getWidth() const override { return image->getWidth(); }
  std::int32_t getHeight() const override { return image->getHeight(); }
  PixelFormat getFormat() const override { return image->getFormat(); }
  std::int32_t getPitch() const override { return image->getPitch(); }
  std::uint8_t* lockPixels() override {
    ++*locks;
    return image->lockPixels();
  }
  const std::uint8_t* lockPixelsConst() const override {
    ++*locks;
    return image->lockPixelsConst();
  }
  void unlockPixels() override { --*locks; }
  void unlockPixelsConst() const override { --*locks; }

 private:
  std::shared_ptr<Image> image;
  std::shared_ptr<std::atomic<int>> locks;
};

}  // namespace

RandomScene::RandomScene(std::uint32_t seed, std::int32_t width, std::int32_t height, Pictures kind)
    : random(seed), width(width), height(height) {
  for (const PictureShape& shape : pictureShapes) {
    auto image = makeRandomImage(shape.format, shape.width, shape.height, random);
    if (kind == Pictures::Foreign) {
      pictures.push_back(std::make_shared<ForeignPicture>(std::move(image), locks));
    } else {
      pictures.push_back(std::move(image));
    }
  }
}

int RandomScene::heldLocks() const { return locks->load(); }

std::int32_t RandomScene::uniform(std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}

std::int32_t RandomScene::freshPriority() {
  for (;;) {
    std::int32_t const priority = uniform(-1000, 1000);
    if (usedPriorities.insert(priority).second) return priority;
  }
}

Colour RandomScene::randomColour() {
  constexpr std::int32_t types[] = {Grey, Rgb, GreyAlpha, Rgba, Rgba, 7};
  Colour colour{types[uniform(0, 5)], {}};
  for (auto& byte : colour.bytes) byte = randomByte(random);
  return colour;
}

BlendMode RandomScene::randomMode() {
  std::int32_t const pick = uniform(0, 21);
  // Mostly the five modes; now and then one that must draw nothing.
  if (pick == 20) return static_cast<BlendMode>(5);
  if (pick == 21) return static_cast<BlendMode>(-1);
  return static_cast<BlendMode>(pick % 5);
}

Rect RandomScene::randomRect() {
  std::int32_t const left = uniform(-width / 4, width + 4);
  std::int32_t const top = uniform(-height / 4, height + 4);
  std::int32_t right = left + uniform(0, width / 2 + 1);
  std::int32_t const bottom = top + uniform(0, height / 2 + 1);
  // Now and then a rect stored inverted, which covers nothing.
  if (uniform(0, 30) == 0) right = left - uniform(1, 9);
  return {left, top, right, bottom};
}

void RandomScene::showAtRandom(ISprite& sprite) {
  sprite.setBlendMode(randomMode());
  sprite.setOpacity(randomByte(random));
  if (uniform(0, 6) != 0) sprite.show();
}

std::shared_ptr<IImage> RandomScene::randomPicture() {
  return pictures[static_cast<std::size_t>(uniform(0, static_cast<std::int32_t>(pictures.size()) - 1))];
}

std::shared_ptr<ISprite> RandomScene::makeRandomSprite(std::int32_t id) {
  std::shared_ptr<ISprite> sprite;
  if (uniform(0, 4) < 2) {
    sprite = makeFill(id, randomRect(), freshPriority(), randomColour());
  } else {
    Rect const at = randomRect();
    sprite = makeImage(id, at.left, at.top, freshPriority(), randomPicture());
  }
  showAtRandom(*sprite);
  return sprite;
}

void RandomScene::build(int count, MakeFill fill, MakeImage image, Remove removal) {
  makeFill = std::move(fill);
  makeImage = std::move(image);
  remove = std::move(removal);
  std::int32_t const lowest = std::numeric_limits<std::int32_t>::min();
  usedPriorities.insert(lowest);
  Colour const background{Rgb, {randomByte(random), randomByte(random), randomByte(random), 0}};
  sprites.push_back(makeFill(0, {0, 0, width, height}, lowest, background));
  sprites.back()->show();
  for (nextId = 1; nextId <= count; ++nextId) sprites.push_back(makeRandomSprite(nextId));
}

void RandomScene::buildOn(Screen& screen, int count, Removal removal) {
  build(
      count,
      [&screen](std::int32_t id, const Rect& rect, std::int32_t priority, const Colour& colour) {
        return screen.createFillRectSprite(id, rect, priority, colour);
      },
      [&screen](std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image) {
        return screen.createImageSprite(id, x, y, priority, std::move(image));
      },
      removal == Removal::Never ? Remove{} : Remove{[&screen](const std::shared_ptr<ISprite>& sprite) {
        screen.removeSprite(sprite);
      }});
}

void RandomScene::change() {
  std::size_t const chosen = static_cast<std::size_t>(uniform(1, static_cast<std::int32_t>(sprites.size()) - 1));
  ISprite& sprite = *sprites[chosen];
  auto* const picture = dynamic_cast<ImageSprite*>(&sprite);
  auto* const fill = dynamic_cast<FillRectSprite*>(&sprite);
  switch (uniform(0, remove ? 10 : 9)) {
    case 0:
    case 1: {
      Rect const at = randomRect();
      sprite.setPosition(at.left, at.top);
      break;
    }
    case 2: sprite.setPosition(sprite.getX() + uniform(-3, 3), sprite.getY() + uniform(-3, 3)); break;
    case 3: sprite.setOpacity(randomByte(random)); break;
    case 4: sprite.setBlendMode(randomMode()); break;
    case 5: sprite.show(); break;
    case 6: sprite.hide(); break;
    case 7: {
      usedPriorities.erase(sprite.getPriority());
      sprite.setPriority(freshPriority());
      break;
    }
    case 8:
      if (picture) picture->setImage(randomPicture());
      if (fill) fill->setColour(randomColour());
      break;
    case 9:
      if (picture) {
        // Parts inside the picture, across its edges and beyond it.
        std::int32_t const w = picture->getImage()->getWidth();
        std::int32_t const h = picture->getImage()->getHeight();
        std::int32_t const left = uniform(-3, w + 2);
        std::int32_t const top = uniform(-3, h + 2);
        picture->setSourceRect({left, top, left + uniform(0, w + 4), top + uniform(0, h + 4)});
      }
      if (fill) fill->setSize(uniform(-5, width / 2), uniform(-5, height / 2));
      break;
    case 10:
      usedPriorities.erase(sprite.getPriority());
      remove(sprites[chosen]);
      sprites[chosen] = makeRandomSprite(nextId++);
      break;
  }
}

std::vector<DrawRecord> RandomScene::visibleRecords() const {
  std::vector<const ISprite*> visible;
  for (const auto& sprite : sprites) {
    if (sprite->isVisible()) visible.push_back(sprite.get());
  }
  std::sort(visible.begin(), visible.end(),
            [](const ISprite* a, const ISprite* b) { return a->getPriority() < b->getPriority(); });
  std::vector<DrawRecord> records;
  for (const ISprite* sprite : visible) records.push_back(sprite->getDrawRecord());
  return records;
}

}  // namespace zelvor::testing
