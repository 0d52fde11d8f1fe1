// Seeded random sprite scenes for the render tests: an opaque background at
// the lowest priority, then fills and pictures of every colour type, pixel
// format and blend mode (a few invalid ones too), all opacities, overlapping
// and partly off the screen, with priorities from a narrow range so that
// many tie (ties are drawn in the order the sprites were made). Changes go
// through the public sprite operations only, exactly as a program would make
// them, and each is written to a log, so that a failing test can say which
// calls led to it.
//
// A scene is used by one thread at a time: the test's thread while the render
// thread is stopped, the render thread inside frame callbacks, or a thread
// that holds the Screen's scene lock.
#pragma once

#include "image/image.h"
#include "pixels/colour.h"
#include "pixels/rect.h"
#include "screen/screen.h"
#include "sprites/draw_record.h"
#include "sprites/sprite.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zelvor::testing {

class RandomScene {
 public:
  using MakeFill = std::function<std::shared_ptr<ISprite>(std::int32_t id, const Rect& rect, std::int32_t priority,
                                                          const Colour& colour)>;
  using MakeImage = std::function<std::shared_ptr<ISprite>(std::int32_t id, std::int32_t x, std::int32_t y,
                                                           std::int32_t priority, std::shared_ptr<IImage> image)>;
  using Remove = std::function<void(const std::shared_ptr<ISprite>& sprite)>;

  // Its pictures are the library's own Image, or (Foreign) a class of the
  // test's that keeps one and counts its locks.
  enum class Pictures { Images, Foreign };
  RandomScene(std::uint32_t seed, std::int32_t width, std::int32_t height, Pictures kind = Pictures::Images);

  // Foreign pictures only: how many of their locks are taken and not yet
  // given back.
  int heldLocks() const;

  // The background and count random sprites, each shown or not at random.
  // The scene keeps the callbacks: with remove, its changes also take
  // sprites out and make new ones in their place.
  void build(int count, MakeFill makeFill, MakeImage makeImage, Remove remove = {});
  // The same through a Screen's own calls; its changes remove sprites from
  // it when removing is asked for.
  enum class Removal { Never, Sometimes };
  void buildOn(Screen& screen, int count, Removal removal = Removal::Never);

  // One random change of one sprite other than the background: any public
  // operation of its kind (moving, fading, another mode, showing, hiding,
  // another priority or back to the one before, another picture or part of
  // it, another colour or size), or, given a remove, its removal, a new
  // sprite in its place, or a new sprite beside it.
  void change();

  // What the visible sprites draw, in drawing order.
  std::vector<DrawRecord> visibleRecords() const;

  // The calls made since the last take, one per line.
  std::string takeLog();

  std::mt19937& generator() { return random; }

 private:
  std::int32_t uniform(std::int32_t low, std::int32_t high);  // inclusive
  std::int32_t randomPriority();
  void note(std::int32_t id, const std::string& call);
  Colour randomColour();
  BlendMode randomMode();
  Rect randomRect();
  void showAtRandom(ISprite& sprite);
  std::shared_ptr<ISprite> makeRandomSprite(std::int32_t id);
  std::shared_ptr<IImage> randomPicture();

  std::mt19937 random;
  std::int32_t width;
  std::int32_t height;
  std::vector<std::shared_ptr<IImage>> pictures;
  std::shared_ptr<std::atomic<int>> locks = std::make_shared<std::atomic<int>>(0);
  std::vector<std::shared_ptr<ISprite>> sprites;  // [0] is the background
  std::map<const ISprite*, std::int32_t> previousPriority;
  MakeFill makeFill;
  MakeImage makeImage;
  Remove remove;
  std::int32_t nextId = 0;
  std::ostringstream log;
};

}  // namespace zelvor::testing
