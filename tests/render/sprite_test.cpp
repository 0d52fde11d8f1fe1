// Sprites: what FillRectSprite and ImageSprite store and describe, which
// areas their public operations mark for redrawing, and what happens once
// they are removed or their scene is gone.
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace zelvor {
namespace {

using testing::SpriteWorld;

// The lowest and highest int32 values, used below to check that a far edge pushed past either end
// of the range stops there.
constexpr Colour red{Rgb, {255, 0, 0, 0}};
constexpr std::int32_t maxCoordinate = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minCoordinate = std::numeric_limits<std::int32_t>::min();

// Sprites linked to no Screen: they store and answer, and report to nobody.
std::shared_ptr<SceneLink> unlinked() { return std::make_shared<SceneLink>(); }

TEST(FillRectSpriteTest, StartsHiddenNormalOpaqueAndDescribesItselfByteForByte) {
  // The colour is compared with memcmp rather than by value, so the sprite must keep every byte of
  // it as given, including the type tag and the unused fourth component.
  Colour const unknown{7, {1, 2, 3, 4}};
  auto const sprite = makeFillRectSprite(unlinked(), 12, {50, 50, 160, 140}, -4, unknown);
  EXPECT_EQ(sprite->getId(), 12);
  EXPECT_EQ(sprite->getPriority(), -4);
  EXPECT_FALSE(sprite->isVisible());
  EXPECT_EQ(sprite->getBlendMode(), Normal);
  EXPECT_EQ(sprite->getOpacity(), 255);
  // Width and height are right minus left and bottom minus top: 160 − 50 = 110 and 140 − 50 = 90.
  EXPECT_EQ(sprite->getWidth(), 110);
  EXPECT_EQ(sprite->getHeight(), 90);
  EXPECT_EQ(sprite->getBounds(), (Rect{50, 50, 160, 140}));
  Colour const colour = sprite->getColour();
  EXPECT_EQ(std::memcmp(&colour, &unknown, sizeof unknown), 0);
  // Built on a fresh SceneLink, the sprite belongs to no scene.
  EXPECT_FALSE(sprite->isRegistered());

  // drawRecordOf gives what the drawer receives: for a fill, the rect and colour, and no image
  // pointer.
  DrawRecord const record = drawRecordOf(*sprite);
  EXPECT_EQ(record.kind, DrawKind::FillRect);
  EXPECT_EQ(record.blendMode, Normal);
  EXPECT_EQ(record.opacity, 255);
  EXPECT_EQ(record.rect, (Rect{50, 50, 160, 140}));
  EXPECT_EQ(std::memcmp(&record.colour, &unknown, sizeof unknown), 0);
  EXPECT_EQ(record.image, nullptr);
}

// setPosition moves the top-left corner to (x, y) and shifts right and bottom by the same amount,
// so the size and its sign are kept. For example, {50, 50, 160, 160} moved to (0, 10) gives {0,
// 10, 110, 120}, and the inverted {30, 5, 10, 15} moved to (−40, 100) gives a right edge of −40 −
// 20 = −60. The far edge is the new corner plus the old extent, clamped to the range. For {−100,
// 0, max, 10} moved to 0, that is 0 + max + 100, which stops at max.
TEST(FillRectSpriteTest, MovingShiftsAllFourEdgesAndKeepsTheShape) {
  struct Case {
    Rect rect;
    std::int32_t x, y;
    Rect moved;
  };
  Case const cases[] = {
      {{50, 50, 160, 160}, 0, 10, {0, 10, 110, 120}},
      {{30, 5, 10, 15}, -40, 100, {-40, 100, -60, 110}},  // stored inverted, stays inverted
      {{7, 7, 7, 9}, 100, -3, {100, -3, 100, -1}},        // no width
      // Near the ends of the range the far edges stop there instead of
      // wrapping round to the other side, where the rect would cover nothing.
      {{0, 0, 100, 50},
       maxCoordinate - 5,
       maxCoordinate - 1,
       {maxCoordinate - 5, maxCoordinate - 1, maxCoordinate, maxCoordinate}},
      {{-100, 0, maxCoordinate, 10}, 0, 0, {0, 0, maxCoordinate, 10}},
      {{0, 0, -20, -20},
       minCoordinate + 5,
       minCoordinate,
       {minCoordinate + 5, minCoordinate, minCoordinate, minCoordinate}},
      {{maxCoordinate, 0, minCoordinate, 1}, 0, 0, {0, 0, minCoordinate, 1}},
  };
  // Each case starts from a fresh sprite, so no earlier move carries over.
  for (const Case& c : cases) {
    auto const sprite = makeFillRectSprite(unlinked(), 1, c.rect, 0, red);
    sprite->setPosition(c.x, c.y);
    EXPECT_EQ(drawRecordOf(*sprite).rect, c.moved);
    EXPECT_EQ(sprite->getBounds(), c.moved);
    // getX and getY return the requested corner even where the far edges were clamped.
    EXPECT_EQ(sprite->getX(), c.x);
    EXPECT_EQ(sprite->getY(), c.y);
  }
}

// The bounds are the position plus the picture size: 75 + 32 = 107 and 75 + 16 = 91.
TEST(ImageSpriteTest, BoundsFollowThePositionAndThePictureSize) {
  auto picture = std::make_shared<Image>(32, 16, Bgra32);
  auto const sprite = makeImageSprite(unlinked(), 3, 75, 75, 9, picture);
  EXPECT_EQ(sprite->getBounds(), (Rect{75, 75, 107, 91}));
  sprite->setPosition(-10, 500);
  EXPECT_EQ(drawRecordOf(*sprite).rect, (Rect{-10, 500, 22, 516}));

  // A picture with no columns gives a rect of zero width that still has the picture's height of 3.
  auto const empty = makeImageSprite(unlinked(), 4, 5, 6, 0, std::make_shared<Image>(0, 3, Gray8));
  EXPECT_EQ(empty->getBounds(), (Rect{5, 6, 5, 9}));

  // The far edges stop at the end of the range rather than wrap.
  sprite->setPosition(maxCoordinate - 5, maxCoordinate);
  // Here max − 5 + 32 and max + 16 both pass the end, so right and bottom stop at max.
  EXPECT_EQ(sprite->getBounds(), (Rect{maxCoordinate - 5, maxCoordinate, maxCoordinate, maxCoordinate}));
}

// Several sprites can show one picture. The record holds a raw pointer to it and an origin, which
// is the top-left of the part drawn.
TEST(ImageSpriteTest, RecordPointsAtTheSharedPictureFromItsOrigin) {
  auto picture = std::make_shared<Image>(4, 4, Bgr24);
  auto first = makeImageSprite(unlinked(), 1, 0, 0, 0, picture);
  auto const second = makeImageSprite(unlinked(), 2, 9, 9, 0, picture);

  DrawRecord const record = drawRecordOf(*first);
  EXPECT_EQ(record.kind, DrawKind::Image);
  EXPECT_EQ(record.blendMode, Normal);
  EXPECT_EQ(record.opacity, 255);
  EXPECT_EQ(record.origin.x, 0);
  EXPECT_EQ(record.origin.y, 0);
  EXPECT_EQ(record.image, picture.get());
  EXPECT_EQ(drawRecordOf(*second).image, picture.get());
  EXPECT_EQ(first->getImage(), picture);
  EXPECT_FALSE(first->isVisible());

  first.reset();
  // After the first sprite is destroyed the count drops to 2, so each sprite held one shared
  // reference to the picture.
  EXPECT_EQ(picture.use_count(), 2);  // the test's and the second sprite's
  EXPECT_EQ(second->getImage()->getWidth(), 4);
}

// The part {4, 6, 12, 9} is 8 × 3, so at (10, 20) the sprite covers {10, 20, 18, 23}. The origin
// is the part's top-left corner.
TEST(ImageSpriteTest, APartOfThePictureSetsTheOriginAndANewPictureShowsWhole) {
  auto const picture20 = std::make_shared<Image>(20, 20, Bgra32);
  auto const picture8x4 = std::make_shared<Image>(8, 4, Bgra32);
  auto const sprite = makeImageSprite(unlinked(), 1, 10, 20, 0, picture20);
  EXPECT_EQ(sprite->getSourceRect(), (Rect{0, 0, 20, 20}));
  sprite->setSourceRect({4, 6, 12, 9});
  DrawRecord const record = drawRecordOf(*sprite);
  EXPECT_EQ(record.rect, (Rect{10, 20, 18, 23}));
  EXPECT_EQ(record.origin.x, 4);
  EXPECT_EQ(record.origin.y, 6);
  // A new picture resets the part to the whole of that picture.
  sprite->setImage(picture8x4);
  EXPECT_EQ(sprite->getSourceRect(), (Rect{0, 0, 8, 4}));
  EXPECT_EQ(drawRecordOf(*sprite).origin.x, 0);
  // A null picture is refused with invalid_argument and the old picture stays; the factory refuses
  // one too.
  EXPECT_THROW(sprite->setImage(nullptr), std::invalid_argument);
  EXPECT_EQ(sprite->getImage(), picture8x4);
  EXPECT_THROW(makeImageSprite(unlinked(), 2, 0, 0, 0, nullptr), std::invalid_argument);
}

// The record is marked transformed only for changes that alter the drawn pixels.
TEST(ImageSpriteTest, TransformsStartOffAndAreKeptAsSet) {
  auto const sprite = makeImageSprite(unlinked(), 1, 10, 20, 0, std::make_shared<Image>(8, 4, Bgra32));
  EXPECT_EQ(sprite->getFlip(), Flip::Neither);
  EXPECT_EQ(sprite->getTurns(), QuarterTurns::Zero);
  EXPECT_EQ(sprite->getFilter(), ScaleFilter::Nearest);
  EXPECT_FALSE(sprite->getTint().has_value());
  EXPECT_FALSE(sprite->getClipRect().has_value());
  EXPECT_EQ(sprite->getWidth(), 8);
  EXPECT_EQ(sprite->getHeight(), 4);
  EXPECT_FALSE(drawRecordOf(*sprite).transformed);

  // Three quarter turns swap the natural 8 × 4 size to 4 × 8, giving bounds {10, 20, 14, 28}.
  sprite->setTurns(QuarterTurns::Three);
  EXPECT_EQ(sprite->getWidth(), 4);
  EXPECT_EQ(sprite->getHeight(), 8);
  EXPECT_EQ(sprite->getBounds(), (Rect{10, 20, 14, 28}));
  // An explicit size overrides the turned size: 10 + 30 = 40 and 20 + 3 = 23.
  sprite->setSize(30, 3);
  EXPECT_EQ(sprite->getBounds(), (Rect{10, 20, 40, 23}));
  sprite->setFlip(Flip::Both);
  sprite->setFilter(ScaleFilter::Linear);
  sprite->setTint({Rgb, {1, 2, 3, 0}});
  sprite->setClipRect({0, 0, 5, 5});
  DrawRecord const record = drawRecordOf(*sprite);
  EXPECT_TRUE(record.transformed);
  // The part stays the whole picture.
  EXPECT_EQ(record.transform.part, (Rect{0, 0, 8, 4}));
  // The flip and turns arrive as numbers: Both is 3 and Three is 3.
  EXPECT_EQ(record.transform.flip, 3);
  EXPECT_EQ(record.transform.turns, 3);
  EXPECT_TRUE(record.transform.linear);
  // The tint components 1, 2 and 3 are packed into one value, 0x010203.
  EXPECT_EQ(record.transform.tint, 0x010203u);
  EXPECT_TRUE(record.clipped);
  EXPECT_EQ(record.clip, (Rect{0, 0, 5, 5}));

  sprite->resetSize();
  // Back at the natural size, and with the turns still at Three, the width is 4 again.
  EXPECT_EQ(sprite->getWidth(), 4);
  sprite->setTurns(QuarterTurns::Zero);
  sprite->setFlip(Flip::Neither);
  // A white tint and a size that is the natural one change nothing.
  sprite->setTint({Rgb, {255, 255, 255, 0}});
  sprite->setSize(8, 4);
  // The filter is still Linear and the clip is still set, yet the record is not transformed, so
  // neither of these alone marks it.
  EXPECT_FALSE(drawRecordOf(*sprite).transformed);
  sprite->clearTint();
  sprite->clearClipRect();
  EXPECT_FALSE(sprite->getClipRect().has_value());
  EXPECT_FALSE(sprite->getTint().has_value());
}

// What a change marks for redrawing. Each case starts a registered sprite of
// 20 × 20 at (10, 20) in a given state (a fill, or a picture shown whole),
// runs one operation, and lists the areas that must be redrawn: the dirty
// cells must hold exactly them.
struct ChangeCase {
  // Used as the name of the generated test.
  std::string name;
  // The visibility and opacity are applied before the frame is ended, so they are not themselves
  // measured.
  bool visible;
  std::uint8_t opacity;
  std::function<void(FillRectSprite&)> onFill;  // empty: the case is a picture's
  std::function<void(ImageSprite&)> onPicture;
  // The areas expected to be dirty after the operation. They are compared band by band, not as a
  // list.
  std::vector<Rect> redrawn;
  Rect bounds;  // afterwards
};

// Each ChangeCase becomes one test through INSTANTIATE_TEST_SUITE_P.
class ChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// here is the starting 20 × 20 rect at (10, 20). there is it moved to (50, 5), bigger is it
// resized to 40 × 5, and part is the 4 × 6 area of source part {3, 5, 7, 11}.
Rect const here{10, 20, 30, 40};
Rect const there{50, 5, 70, 25};
Rect const bigger{10, 20, 50, 25};
Rect const part{10, 20, 14, 26};

TEST_P(ChangeTest, MarksExactlyTheAreasWhosePixelsMayChange) {
  const ChangeCase& c = GetParam();
  SpriteWorld world(100, 100, 10);
  std::shared_ptr<ISprite> sprite;
  if (c.onFill) {
    sprite = world.fill(1, here, 7, red);
  } else {
    // A 20 × 20 picture at (10, 20) starts with the same rect as a fill at here.
    sprite = world.image(1, 10, 20, 7, std::make_shared<Image>(20, 20, Bgra32));
  }
  sprite->setOpacity(c.opacity);
  if (c.visible) sprite->show();
  // Ending the frame has to clear what the setup marked; otherwise showing the sprite would count
  // as the operation's redraw.
  world.drawer().endFrame();

  if (c.onFill) {
    // A set onFill means the sprite was made by world.fill, so the cast matches its type.
    c.onFill(static_cast<FillRectSprite&>(*sprite));
  } else {
    c.onPicture(static_cast<ImageSprite&>(*sprite));
  }

  // The expected bands come from invalidating the listed rects on an empty world of the same
  // shape. Overlaps and screen clipping are therefore merged the same way in both worlds.
  SpriteWorld expected(100, 100, 10);
  for (const Rect& r : c.redrawn) expected.drawer().invalidate(r);
  EXPECT_EQ(world.bandRects(), expected.bandRects());
  // Dirty exactly when at least one area is listed.
  EXPECT_EQ(world.drawer().isDirty(), !c.redrawn.empty());
  EXPECT_EQ(sprite->getBounds(), c.bounds);
}

// Wraps an ISprite operation so that the cases shared by both sprite kinds run on a fill sprite.
auto const onFill = [](std::function<void(ISprite&)> operation) {
  return [operation](FillRectSprite& s) { operation(s); };
};

// Builds a fill-sprite case. bounds defaults to here because most operations leave the rect alone.
ChangeCase common(std::string name, bool visible, std::uint8_t opacity, std::function<void(ISprite&)> operation,
                  std::vector<Rect> redrawn, Rect bounds = here) {
  return {std::move(name), visible, opacity, onFill(std::move(operation)), {}, std::move(redrawn), bounds};
}

auto const moveThere = [](ISprite& s) { s.setPosition(50, 5); };
// Same size as the starting picture but a different format, so only the pixels change.
auto const picture20b = std::make_shared<Image>(20, 20, Gray8);
auto const picture8x4 = std::make_shared<Image>(8, 4, Bgra32);
// No columns, so a sprite showing it has no area.
auto const empty = std::make_shared<Image>(0, 4, Bgra32);

// Taken together, the cases show these rules. A change redraws only when the sprite is visible
// with non-zero opacity, and setting a value already held redraws nothing. A move or resize
// redraws the old and new areas, but only the parts on the screen or inside a clip. A blend mode
// value of 9 still redraws the old area.
INSTANTIATE_TEST_SUITE_P(
    Sprites, ChangeTest,
    ::testing::Values(
        common("MoveToSamePlace", true, 255, [](ISprite& s) { s.setPosition(10, 20); }, {}),
        common("MoveShown", true, 255, moveThere, {here, there}, there),
        common("MoveHidden", false, 255, moveThere, {}, there),
        common("MoveTransparent", true, 0, moveThere, {}, there),
        common("MoveOffTheScreen", true, 255, [](ISprite& s) { s.setPosition(300, 20); }, {here},
               {300, 20, 320, 40}),
        common("ShowHidden", false, 255, [](ISprite& s) { s.show(); }, {here}),
        common("ShowVisible", true, 255, [](ISprite& s) { s.show(); }, {}),
        common("ShowTransparent", false, 0, [](ISprite& s) { s.show(); }, {}),
        common("HideShown", true, 255, [](ISprite& s) { s.hide(); }, {here}),
        common("HideHidden", false, 255, [](ISprite& s) { s.hide(); }, {}),
        common("HideTransparent", true, 0, [](ISprite& s) { s.hide(); }, {}),
        common("FadeOut", true, 255, [](ISprite& s) { s.setOpacity(0); }, {here}),
        common("FadeIn", true, 0, [](ISprite& s) { s.setOpacity(200); }, {here}),
        common("FadeHidden", false, 255, [](ISprite& s) { s.setOpacity(0); }, {}),
        common("SameOpacity", true, 90, [](ISprite& s) { s.setOpacity(90); }, {}),
        common("ModeShown", true, 255, [](ISprite& s) { s.setBlendMode(Add); }, {here}),
        common("ModeThatDrawsNothing", true, 255, [](ISprite& s) { s.setBlendMode(static_cast<BlendMode>(9)); },
               {here}),
        common("SameMode", true, 255, [](ISprite& s) { s.setBlendMode(Normal); }, {}),
        common("ModeTransparent", true, 0, [](ISprite& s) { s.setBlendMode(Add); }, {}),
        common("ModeHidden", false, 255, [](ISprite& s) { s.setBlendMode(Multiply); }, {}),
        common("PriorityShown", true, 255, [](ISprite& s) { s.setPriority(3); }, {here}),
        common("PriorityHidden", false, 255, [](ISprite& s) { s.setPriority(3); }, {}),
        common("PriorityTransparent", true, 0, [](ISprite& s) { s.setPriority(3); }, {}),
        common("SamePriority", true, 255, [](ISprite& s) { s.setPriority(7); }, {}),
        ChangeCase{"ColourShown", true, 255, [](FillRectSprite& s) { s.setColour({Rgb, {1, 2, 3, 0}}); }, {}, {here},
                   here},
        ChangeCase{"SameColour", true, 255, [](FillRectSprite& s) { s.setColour(red); }, {}, {}, here},
        ChangeCase{"ColourHidden", false, 255, [](FillRectSprite& s) { s.setColour({Grey, {9, 0, 0, 0}}); }, {}, {},
                   here},
        ChangeCase{"ColourTransparent", true, 0, [](FillRectSprite& s) { s.setColour({Grey, {9, 0, 0, 0}}); }, {},
                   {}, here},
        ChangeCase{"SizeShown", true, 255, [](FillRectSprite& s) { s.setSize(40, 5); }, {}, {here, bigger}, bigger},
        ChangeCase{"SameSize", true, 255, [](FillRectSprite& s) { s.setSize(20, 20); }, {}, {}, here},
        ChangeCase{"SizeHidden", false, 255, [](FillRectSprite& s) { s.setSize(40, 5); }, {}, {}, bigger},
        // A sprite without area draws nothing, so nothing is redrawn for it.
        ChangeCase{"NoWidthMoved",
                   true,
                   255,
                   [](FillRectSprite& s) {
                     // A zero-width sprite has no area, so only here, where it was last drawn, is
                     // redrawn; the stored rect becomes {60, 60, 60, 65}.
                     s.setSize(0, 5);
                     s.setPosition(60, 60);
                   },
                   {},
                   {here},
                   {60, 60, 60, 65}},
        ChangeCase{"InvertedMoved",
                   true,
                   255,
                   [](FillRectSprite& s) {
                     // A negative width also counts as no area. The rect is kept inverted as {60,
                     // 60, 55, 65}.
                     s.setSize(-5, 5);
                     s.setPosition(60, 60);
                   },
                   {},
                   {here},
                   {60, 60, 55, 65}},
        ChangeCase{"PictureOfTheSameSize", true, 255, {}, [](ImageSprite& s) { s.setImage(picture20b); }, {here}, here},
        ChangeCase{"PictureOfAnotherSize",
                   true,
                   255,
                   {},
                   [](ImageSprite& s) { s.setImage(picture8x4); },
                   {here, {10, 20, 18, 24}},
                   {10, 20, 18, 24}},
        ChangeCase{"PictureWithoutColumnsMoved",
                   true,
                   255,
                   {},
                   [](ImageSprite& s) {
                     // Once the picture has no columns, the move redraws only the old here.
                     s.setImage(empty);
                     s.setPosition(60, 60);
                   },
                   {here},
                   {60, 60, 60, 64}},
        ChangeCase{"PictureHidden", false, 255, {}, [](ImageSprite& s) { s.setImage(picture8x4); }, {},
                   {10, 20, 18, 24}},
        ChangeCase{"PartShown", true, 255, {}, [](ImageSprite& s) { s.setSourceRect({3, 5, 7, 11}); }, {here, part},
                   part},
        // Only what the picture has is drawn: the part beyond it is not.
        ChangeCase{"PartBeyondThePicture", true, 255, {}, [](ImageSprite& s) { s.setSourceRect({15, 0, 35, 10}); },
                   {here, {10, 20, 15, 30}}, {10, 20, 30, 30}},
        ChangeCase{"WholeAsAPart", true, 255, {}, [](ImageSprite& s) { s.setSourceRect({0, 0, 20, 20}); }, {here},
                   here},
        ChangeCase{"PartTransparent", true, 0, {}, [](ImageSprite& s) { s.setSourceRect({3, 5, 7, 11}); }, {}, part},
        ChangeCase{"Flipped", true, 255, {}, [](ImageSprite& s) { s.setFlip(Flip::Horizontal); }, {here}, here},
        ChangeCase{"SameFlip", true, 255, {}, [](ImageSprite& s) { s.setFlip(Flip::Neither); }, {}, here},
        // A part 4 wide and 6 high, turned a quarter: 6 wide and 4 high.
        ChangeCase{"PartTurned",
                   true,
                   255,
                   {},
                   [](ImageSprite& s) {
                     // Both steps mark areas inside here: the 4 × 6 part, then the same part
                     // turned to 6 × 4.
                     s.setSourceRect({3, 5, 7, 11});
                     s.setTurns(QuarterTurns::One);
                   },
                   {here, {10, 20, 16, 26}},
                   {10, 20, 16, 24}},
        ChangeCase{"Stretched", true, 255, {}, [](ImageSprite& s) { s.setSize(40, 5); }, {here, bigger}, bigger},
        ChangeCase{"StretchedToNothing", true, 255, {}, [](ImageSprite& s) { s.setSize(0, 5); }, {here},
                   {10, 20, 10, 25}},
        ChangeCase{"Tinted", true, 255, {}, [](ImageSprite& s) { s.setTint({Rgb, {10, 200, 30, 0}}); }, {here}, here},
        ChangeCase{"TintedHidden", false, 255, {}, [](ImageSprite& s) { s.setTint({Rgb, {10, 200, 30, 0}}); }, {},
                   here},
        ChangeCase{"LinearHidden", false, 255, {}, [](ImageSprite& s) { s.setFilter(ScaleFilter::Linear); }, {}, here},
        // A clip cuts what the sprite draws, and so what its changes redraw.
        common("Clipped", true, 255, [](ISprite& s) { s.setClipRect({0, 0, 15, 100}); }, {here}),
        common("MovedInsideAClip",
               true,
               255,
               [](ISprite& s) {
                 // Setting the clip redraws all of here, since before it the whole area was drawn.
                 // The move then redraws the clipped old and new areas, {10, 20, 15, 40} and {12,
                 // 20, 15, 40}.
                 s.setClipRect({0, 0, 15, 100});
                 s.setPosition(12, 20);
               },
               {here, {12, 20, 15, 40}}, {12, 20, 32, 40}),
        common("ClippedHidden", false, 255, [](ISprite& s) { s.setClipRect({0, 0, 15, 100}); }, {})),
    [](const auto& info) { return info.param.name; });

// Opacity 0 keeps every operation from redrawing, yet each value is still stored. The final resize
// gives {−5, 60, 15, 80}.
TEST(SpriteTest, OperationsStoreWhetherOrNotTheyRedraw) {
  SpriteWorld world(100, 100, 10);
  auto const sprite = world.fill(1, {10, 20, 30, 40}, 7, red);
  sprite->setPosition(-5, 60);
  sprite->setOpacity(0);
  sprite->setBlendMode(Subtract);
  sprite->setPriority(-2);
  sprite->show();
  sprite->setSize(20, 20);
  EXPECT_EQ(sprite->getBounds(), (Rect{-5, 60, 15, 80}));
  EXPECT_EQ(sprite->getOpacity(), 0);
  EXPECT_EQ(sprite->getBlendMode(), Subtract);
  EXPECT_EQ(sprite->getPriority(), -2);
  EXPECT_TRUE(sprite->isVisible());
  sprite->hide();
  EXPECT_FALSE(sprite->isVisible());
}

TEST(SpriteTest, AMovedPictureDirtiesItsOldAndNewBandsOnly) {
  SpriteWorld world(100, 100, 10);
  auto const sprite = world.image(1, 5, 5, 0, std::make_shared<Image>(8, 4, Bgra32));
  sprite->show();
  world.drawer().endFrame();
  sprite->setPosition(90, 47);  // old (5, 5, 13, 9), new (90, 47, 98, 51)

  // The 100-row screen splits into ten bands of ten rows, and bands left untouched hold {0, 0, 0,
  // 0}. The old rect lies in band 0, while the new rows 47 to 51 split at row 50 across bands 4
  // and 5.
  std::vector<Rect> expected(10, Rect{0, 0, 0, 0});
  expected[0] = {5, 5, 13, 9};
  expected[4] = {90, 47, 98, 50};
  expected[5] = {90, 50, 98, 51};
  EXPECT_EQ(world.bandRects(), expected);
}

// A sprite as wide as the coordinate range, moved so that its right edge
// would pass the end: it still covers the screen, and moving back gives the
// rect it had.
TEST(SpriteTest, ASpriteReachingTheEndOfTheRangeStillCoversTheScreen) {
  SpriteWorld world(100, 100, 10);
  Rect const wide{-100, 0, maxCoordinate, 10};
  // The rect spans max + 100 columns, more than an int32 width can hold.
  auto const sprite = world.fill(1, wide, 0, red);
  sprite->show();
  world.drawer().endFrame();
  sprite->setPosition(20, 0);
  // At 20 the right edge would be 20 + max + 100, so it stops at max. Band 0 is dirty across the
  // whole screen width.
  EXPECT_EQ(world.drawer().getDirtyBounds(0), (Rect{0, 0, 100, 10}));
  sprite->setPosition(-100, 0);
  // The extent is kept apart from the clamped edge. If it came from the clamped rect, the right
  // edge here would be max − 120 instead of max.
  EXPECT_EQ(sprite->getBounds(), wide);
}

TEST(SpriteTest, RemovedSpritesAndSpritesOfAGoneSceneStoreButRedrawNothing) {
  auto world = std::make_unique<SpriteWorld>(100, 100, 10);
  auto const removed = world->fill(1, {0, 0, 10, 10}, 0, red);
  auto const fill = world->fill(2, {0, 0, 10, 10}, 0, red);
  auto const image = world->image(3, 0, 0, 0, std::make_shared<Image>(3, 3, Gray8));
  EXPECT_TRUE(removed->isRegistered());
  // remove reports whether the sprite was in the scene, so a second call returns false.
  ASSERT_TRUE(world->scene.remove(*removed));
  EXPECT_FALSE(removed->isRegistered());
  EXPECT_FALSE(world->scene.remove(*removed));
  world->drawer().endFrame();
  removed->show();
  removed->setPosition(40, 40);
  // After removal, changes are stored but nothing is marked for redrawing.
  EXPECT_FALSE(world->drawer().isDirty());
  EXPECT_EQ(removed->getX(), 40);

  // Destroying the world ends the scene while the sprites live on, held by the test's shared
  // pointers.
  world.reset();
  for (ISprite* sprite : {static_cast<ISprite*>(fill.get()), static_cast<ISprite*>(image.get())}) {
    EXPECT_FALSE(sprite->isRegistered());
    sprite->show();
    sprite->setPosition(40, 40);
    sprite->setPriority(9);
    EXPECT_EQ(sprite->getX(), 40);
    EXPECT_EQ(sprite->getPriority(), 9);
  }
}

}  // namespace
}  // namespace zelvor
