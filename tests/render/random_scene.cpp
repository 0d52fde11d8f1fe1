// Seeded random sprite scenes; see random_scene.h.
#include "tests/render/random_scene.h"

#include "sprites/sprite_core.h"
#include "tests/render/reference_compositor.h"
#include "tests/render/render_test_support.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

namespace zelvor::testing {

namespace {

// The format and size of one picture the scene makes when it is constructed. A width of 0 gives a
// picture with no columns.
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
  // Every foreign picture of a scene is handed the scene's one counter, so heldLocks sums the
  // locks over all of them.
  ForeignPicture(std::shared_ptr<Image> image, std::shared_ptr<std::atomic<int>> locks)
      : image(std::move(image)), locks(std::move(locks)) {}
  // Size, format and pitch all come from the wrapped Image, so a reader that locks this picture
  // finds the same layout as the Image's own.
  std::int32_t getWidth() const override { return image->getWidth(); }
  std::int32_t getHeight() const override { return image->getHeight(); }
  PixelFormat getFormat() const override { return image->getFormat(); }
  std::int32_t getPitch() const override { return image->getPitch(); }
  // Counts up before handing out the wrapped Image's pixels. Each matching unlock counts down, so
  // a reader that leaves one lock untaken-back keeps heldLocks above zero.
  std::uint8_t* lockPixels() override {
    ++*locks;
    return image->lockPixels();
  }
  // The const lock counts through the same pointer. The counter is not part of this object's
  // value, so a const method may change it.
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

// Makes one random picture per shape, in the order of pictureShapes, and draws their bytes from
// the generator before any sprite exists. So one seed always gives the same pictures, and then the
// same scene.
RandomScene::RandomScene(std::uint32_t seed, std::int32_t width, std::int32_t height, Pictures kind)
    : random(seed), width(width), height(height) {
  for (const PictureShape& shape : pictureShapes) {
    auto image = makeRandomImage(shape.format, shape.width, shape.height, random);
    // Foreign wraps each Image and shares the scene's lock counter with it.
    if (kind == Pictures::Foreign) {
      pictures.push_back(std::make_shared<ForeignPicture>(std::move(image), locks));
    } else {
      pictures.push_back(std::move(image));
    }
  }
}

// Nothing counts for Images pictures, so this stays 0 for them.
int RandomScene::heldLocks() const { return locks->load(); }

// A fresh distribution on every call, with both bounds included. low must not exceed high, so
// callers such as change need at least two sprites.
std::int32_t RandomScene::uniform(std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}

// Mostly a few values, so that ties are common; now and then one from far
// out.
std::int32_t RandomScene::randomPriority() {
  // One call in ten picks from -1000 to 1000. The rest pick from the seven values -3 to 3.
  if (uniform(0, 9) == 0) return uniform(-1000, 1000);
  return uniform(-3, 3);
}

// Appends one line, e.g. "sprite 7: shown".
void RandomScene::note(std::int32_t id, const std::string& call) { log << "sprite " << id << ": " << call << "\n"; }

// Clears the stream's text after reading it, so the next take holds only later calls.
std::string RandomScene::takeLog() {
  std::string const text = log.str();
  log.str({});
  return text;
}

Colour RandomScene::randomColour() {
  // An index from 0 to 5 picks the type. Rgba is listed twice, so it comes up one time in three.
  // The last entry is the raw type 7.
  constexpr std::int32_t types[] = {Grey, Rgb, GreyAlpha, Rgba, Rgba, 7};
  Colour colour{types[uniform(0, 5)], {}};
  // Every colour byte, unused ones included, comes from randomByte, so 0 and 255 are frequent.
  for (auto& byte : colour.bytes) byte = randomByte(random);
  return colour;
}

BlendMode RandomScene::randomMode() {
  // Picks 0 to 19 give modes 0 to 4, four times each. 20 and 21 give 5 and -1. The reference
  // compositor draws nothing for either, as both are above 4 when read unsigned.
  std::int32_t const pick = uniform(0, 21);
  // Mostly the five modes; now and then one that must draw nothing.
  if (pick == 20) return static_cast<BlendMode>(5);
  if (pick == 21) return static_cast<BlendMode>(-1);
  return static_cast<BlendMode>(pick % 5);
}

Rect RandomScene::randomRect() {
  // Left runs from a quarter of the width before the screen to 4 past it; e.g. width 803 gives
  // -200 to 807. Top works the same way with the height.
  std::int32_t const left = uniform(-width / 4, width + 4);
  std::int32_t const top = uniform(-height / 4, height + 4);
  // Each side adds 0 to half the screen plus one, so empty rects occur and the far edges may lie
  // past the screen.
  std::int32_t right = left + uniform(0, width / 2 + 1);
  std::int32_t const bottom = top + uniform(0, height / 2 + 1);
  // Now and then a rect stored inverted, which covers nothing.
  if (uniform(0, 30) == 0) right = left - uniform(1, 9);
  return {left, top, right, bottom};
}

// Mode, then opacity, then shown are drawn in this order on every call. Reordering them changes
// every seed's scene.
void RandomScene::showAtRandom(ISprite& sprite) {
  BlendMode const mode = randomMode();
  std::uint8_t const opacity = randomByte(random);
  sprite.setBlendMode(mode);
  sprite.setOpacity(opacity);
  // Shown six times in seven. Otherwise show is never called, and the log says hidden.
  bool const shown = uniform(0, 6) != 0;
  if (shown) sprite.show();
  note(sprite.getId(),
       "mode " + std::to_string(mode) + ", opacity " + std::to_string(opacity) + (shown ? ", shown" : ", hidden"));
}

std::shared_ptr<IImage> RandomScene::randomPicture() {
  // Returns a shared pointer, so several sprites may draw one picture; with Foreign pictures they
  // also share its lock counter.
  return pictures[static_cast<std::size_t>(uniform(0, static_cast<std::int32_t>(pictures.size()) - 1))];
}

std::shared_ptr<ISprite> RandomScene::makeRandomSprite(std::int32_t id) {
  std::shared_ptr<ISprite> sprite;
  // Priority and rect are drawn before the kind, so both kinds take the same draws from the
  // generator.
  std::int32_t const priority = randomPriority();
  Rect const at = randomRect();
  // Two in five are fills covering the whole rect.
  if (uniform(0, 4) < 2) {
    sprite = makeFill(id, at, priority, randomColour());
    note(id, "made, a fill at (" + std::to_string(at.left) + ", " + std::to_string(at.top) + ", " +
                 std::to_string(at.right) + ", " + std::to_string(at.bottom) + "), priority " +
                 std::to_string(priority));
  } else {
    // A picture uses only the rect's top-left corner.
    sprite = makeImage(id, at.left, at.top, priority, randomPicture());
    note(id, "made, a picture at (" + std::to_string(at.left) + ", " + std::to_string(at.top) + "), priority " +
                 std::to_string(priority));
  }
  showAtRandom(*sprite);
  return sprite;
}

void RandomScene::build(int count, MakeFill fill, MakeImage image, Remove removal) {
  // Keeps the callbacks, which change reuses to remove sprites and make new ones.
  makeFill = std::move(fill);
  makeImage = std::move(image);
  remove = std::move(removal);
  // The background is id 0 at the lowest possible priority, covering the whole screen and always
  // shown. Sorted by priority and then id, it draws first under every other sprite.
  std::int32_t const lowest = std::numeric_limits<std::int32_t>::min();
  Colour const background{Rgb, {randomByte(random), randomByte(random), randomByte(random), 0}};
  sprites.push_back(makeFill(0, {0, 0, width, height}, lowest, background));
  sprites.back()->show();
  // Ids 1 to count. nextId is left at count + 1, the id of the first sprite that change makes.
  for (nextId = 1; nextId <= count; ++nextId) sprites.push_back(makeRandomSprite(nextId));
}

// The lambdas keep a reference to screen, so the Screen must outlive every later change of this
// scene.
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
  // Indexes 1 to size - 1 skip the background at [0], so it is never changed or removed.
  std::size_t const chosen = static_cast<std::size_t>(uniform(1, static_cast<std::int32_t>(sprites.size()) - 1));
  ISprite& sprite = *sprites[chosen];
  std::int32_t const id = sprite.getId();
  // Cases 8 to 11 act on whichever of these casts succeeds. A case still takes its draws from the
  // generator when neither succeeds.
  auto* const picture = dynamic_cast<ImageSprite*>(&sprite);
  auto* const fill = dynamic_cast<FillRectSprite*>(&sprite);
  auto const rectText = [](const Rect& r) {
    std::ostringstream text;
    PrintTo(r, &text);
    return text.str();
  };
  // Cases 0 to 12 are the sprite's own operations. 13 to 16 need remove, so without it the range
  // stops at 12.
  switch (uniform(0, remove ? 16 : 12)) {
    case 0:
    case 1: {
      // Only the rect's corner is used: anywhere from a quarter off the screen to past its far
      // edge.
      Rect const at = randomRect();
      sprite.setPosition(at.left, at.top);
      note(id, "moved to " + std::to_string(at.left) + ", " + std::to_string(at.top));
      break;
    }
    case 2: {
      // Moves at most 3 pixels each way from where the sprite is.
      std::int32_t const x = sprite.getX() + uniform(-3, 3);
      std::int32_t const y = sprite.getY() + uniform(-3, 3);
      sprite.setPosition(x, y);
      note(id, "nudged to " + std::to_string(x) + ", " + std::to_string(y));
      break;
    }
    case 3: {
      std::uint8_t const opacity = randomByte(random);
      sprite.setOpacity(opacity);
      note(id, "opacity " + std::to_string(opacity));
      break;
    }
    case 4: {
      BlendMode const mode = randomMode();
      sprite.setBlendMode(mode);
      note(id, "mode " + std::to_string(mode));
      break;
    }
    case 5:
      sprite.show();
      note(id, "shown");
      break;
    case 6:
      sprite.hide();
      note(id, "hidden");
      break;
    case 7: {
      // Another priority, or back to the one it had before the last change.
      std::int32_t const before = sprite.getPriority();
      // previousPriority holds the priority from before the sprite's last priority change. When
      // one is known, half the calls go back to it; e.g. 2, then -1, then back to 2, which stores
      // -1 in its place.
      auto const previous = previousPriority.find(&sprite);
      std::int32_t const priority =
          previous != previousPriority.end() && uniform(0, 1) == 0 ? previous->second : randomPriority();
      sprite.setPriority(priority);
      previousPriority[&sprite] = before;
      note(id, "priority " + std::to_string(priority));
      break;
    }
    case 8:
      if (picture) {
        picture->setImage(randomPicture());
        note(id, "picture " + std::to_string(picture->getImage()->getWidth()) + " x " +
                     std::to_string(picture->getImage()->getHeight()));
      }
      if (fill) {
        Colour const colour = randomColour();
        fill->setColour(colour);
        note(id, "colour of type " + std::to_string(colour.type));
      }
      break;
    case 9:
    case 10:
      if (picture) {
        // Parts inside the picture, across its edges and beyond it.
        std::int32_t const w = picture->getImage()->getWidth();
        std::int32_t const h = picture->getImage()->getHeight();
        std::int32_t const left = uniform(-3, w + 2);
        std::int32_t const top = uniform(-3, h + 2);
        Rect const part{left, top, left + uniform(0, w + 4), top + uniform(0, h + 4)};
        picture->setSourceRect(part);
        note(id, "part " + rectText(part));
      }
      if (fill) {
        // Down to -5, so sizes without pixels are made too.
        std::int32_t const w = uniform(-5, width / 2);
        std::int32_t const h = uniform(-5, height / 2);
        fill->setSize(w, h);
        note(id, "size " + std::to_string(w) + " x " + std::to_string(h));
      }
      break;
    case 11:
      // Drawn another way: mirrored, turned, stretched, sampled, tinted.
      if (picture) {
        // Picks one of six operations of a picture sprite, each equally likely.
        switch (uniform(0, 5)) {
          case 0: {
            auto const flip = static_cast<Flip>(uniform(0, 3));
            picture->setFlip(flip);
            note(id, "flip " + std::to_string(static_cast<int>(flip)));
            break;
          }
          case 1: {
            auto const turns = static_cast<QuarterTurns>(uniform(0, 3));
            picture->setTurns(turns);
            note(id, "turns " + std::to_string(static_cast<int>(turns)));
            break;
          }
          case 2: {
            // Down to one pixel, up to four times the picture, now and then
            // a side without pixels.
            std::int32_t const w = uniform(-1, 4 * picture->getImage()->getWidth() + 1);
            std::int32_t const h = uniform(-1, 4 * picture->getImage()->getHeight() + 1);
            picture->setSize(w, h);
            note(id, "size " + std::to_string(w) + " x " + std::to_string(h));
            break;
          }
          case 3:
            picture->resetSize();
            note(id, "natural size");
            break;
          case 4: {
            bool const linear = uniform(0, 1) == 0;
            picture->setFilter(linear ? ScaleFilter::Linear : ScaleFilter::Nearest);
            note(id, linear ? "linear" : "nearest");
            break;
          }
          case 5:
            // One call in four clears the tint. Of the rest, one in four sets white.
            if (uniform(0, 3) == 0) {
              picture->clearTint();
              note(id, "no tint");
            } else {
              // White now and then: it changes nothing.
              Colour const tint = uniform(0, 3) == 0 ? Colour{Rgb, {255, 255, 255, 0}} : randomColour();
              picture->setTint(tint);
              note(id, "tint of type " + std::to_string(tint.type));
            }
            break;
        }
      }
      break;
    case 12:
      // One call in three clears the clip. The rest clip to a random rect, which may be inverted
      // or off the screen.
      if (uniform(0, 2) == 0) {
        sprite.clearClipRect();
        note(id, "not clipped");
      } else {
        Rect const clip = randomRect();
        sprite.setClipRect(clip);
        note(id, "clipped to " + rectText(clip));
      }
      break;
    case 13:
      // Removed, and another made in its place.
      previousPriority.erase(&sprite);
      note(id, "removed");
      // Removed while the scene still holds it. The replacement takes a fresh id, so ids stay
      // unique and keep the order of making.
      remove(sprites[chosen]);
      sprites[chosen] = makeRandomSprite(nextId++);
      break;
    case 14:
      // Another made beside it.
      sprites.push_back(makeRandomSprite(nextId++));
      break;
    case 15:
    case 16:
      // Removed for good, while a few are left.
      if (sprites.size() > 4) {
        previousPriority.erase(&sprite);
        note(id, "removed");
        remove(sprites[chosen]);
        sprites.erase(sprites.begin() + static_cast<std::ptrdiff_t>(chosen));
      }
      break;
  }
}

// Ids count up as the sprites are made, so they give the order of making,
// which orders equal priorities.
std::vector<DrawRecord> RandomScene::visibleRecords() const {
  std::vector<const ISprite*> visible;
  for (const auto& sprite : sprites) {
    if (sprite->isVisible()) visible.push_back(sprite.get());
  }
  // Ties on priority fall to id; e.g. two sprites at priority 1 with ids 9 and 3 draw 3 first.
  std::sort(visible.begin(), visible.end(), [](const ISprite* a, const ISprite* b) {
    return std::pair(a->getPriority(), a->getId()) < std::pair(b->getPriority(), b->getId());
  });
  std::vector<DrawRecord> records;
  // Each record is taken from the sprite's state now, so it reflects every change so far.
  for (const ISprite* sprite : visible) records.push_back(drawRecordOf(*sprite));
  return records;
}

}  // namespace zelvor::testing
