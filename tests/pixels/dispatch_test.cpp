// fillRect and drawImage: where they draw (offsets, clips, rectangles past
// every edge, the source cut and the origin) and when they draw nothing at all
// (opacity 0, a transparent colour, modes and formats out of range, empty or
// inverted rectangles and clips, images without pixels, coordinates at the
// ends of the 32-bit range). Each case names the rectangle that must change
// and, for pictures, which source pixel each changed pixel must show.
#include "image/image.h"
#include "pixels/blend.h"
#include "pixels/kernel_tables.h"
#include "tables_under_test.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zelvor;
using pixeltest::TestImage;

constexpr std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t minInt = std::numeric_limits<std::int32_t>::min();
constexpr Rect nothing{0, 0, 0, 0};

bool inside(int x, int y, const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

std::uint32_t pixelAt(IImage& image, int x, int y) {
  std::uint32_t value;
  std::memcpy(&value, image.lockPixels() + y * image.getPitch() + 4 * x, 4);
  return value;
}

// A destination of random pixels between guard bytes.
TestImage destinationOf(int width, int height) {
  TestImage image(Bgrx32, width, height, width * 4, 0, 32);
  std::mt19937 random(std::uint32_t(width * 1000 + height));
  image.randomise(random);
  return image;
}

struct FillCase {
  const char* name;
  int width;
  int height;
  Rect rect;
  std::optional<ClipWindow> clip;
  Colour colour;
  int mode;
  int opacity;
  Rect changed;
};

Colour const red{Rgb, {255, 0, 0, 0}};

// clang-format off
FillCase const fillCases[] = {
    {"rect inside", 20, 10, {2, 3, 10, 8}, std::nullopt, red, Normal, 255, {2, 3, 10, 8}},
    {"rect past every edge", 20, 10, {-5, -5, 25, 25}, std::nullopt, red, Normal, 255, {0, 0, 20, 10}},
    {"band clip: offsetY -40 moves rows 45 and 46 to 5 and 6", 800, 10, {0, 45, 800, 47}, ClipWindow{{0, 0, 800, 10}, 0, -40}, red, Normal, 255, {0, 5, 800, 7}},
    {"negative offsets, then the clip", 20, 10, {0, 0, 10, 5}, ClipWindow{{2, 1, 18, 9}, -3, -2}, red, Normal, 255, {2, 1, 7, 3}},
    {"clip past the destination", 20, 10, {0, 0, 30, 30}, ClipWindow{{-10, 5, 40, 40}, 0, 0}, red, Normal, 255, {0, 5, 20, 10}},
    {"rect wholly outside the clip", 20, 10, {0, 0, 5, 5}, ClipWindow{{10, 0, 20, 10}, 0, 0}, red, Normal, 255, nothing},
    {"empty rect", 20, 10, {3, 3, 3, 8}, std::nullopt, red, Normal, 255, nothing},
    {"empty rect with a clip", 20, 10, {3, 3, 9, 3}, ClipWindow{{0, 0, 20, 10}, 0, 0}, red, Normal, 255, nothing},
    {"empty clip rectangle lets nothing through", 20, 10, {0, 0, 20, 10}, ClipWindow{{5, 5, 5, 9}, 0, 0}, red, Normal, 255, nothing},
    {"inverted rect", 20, 10, {10, 0, 5, 4}, std::nullopt, red, Normal, 255, nothing},
    {"inverted rect with a clip", 20, 10, {10, 6, 15, 2}, ClipWindow{{0, 0, 20, 10}, 0, 0}, red, Normal, 255, nothing},
    {"opacity 0", 20, 10, {0, 0, 20, 10}, std::nullopt, red, Normal, 0, nothing},
    {"Rgba with alpha 0", 20, 10, {0, 0, 20, 10}, std::nullopt, {Rgba, {255, 0, 0, 0}}, Normal, 255, nothing},
    {"GreyAlpha with alpha 0", 20, 10, {0, 0, 20, 10}, std::nullopt, {GreyAlpha, {9, 0}}, Add, 100, nothing},
    {"mode 5", 20, 10, {0, 0, 20, 10}, std::nullopt, red, 5, 255, nothing},
    {"mode -1", 20, 10, {0, 0, 20, 10}, std::nullopt, red, -1, 255, nothing},
    {"right edge near the 32-bit limit, offset past it", 20, 10, {maxInt - 10, 0, maxInt, 5}, ClipWindow{{0, 0, 20, 10}, 100, 0}, red, Normal, 255, nothing},
    {"left edge at the 32-bit limit, offset below it", 20, 10, {minInt, 0, maxInt, 3}, ClipWindow{{0, 0, 20, 10}, -5, 0}, red, Normal, 255, {0, 0, 20, 3}},
    {"offset of the whole 32-bit range", 20, 10, {0, 0, 20, 10}, ClipWindow{{0, 0, 20, 10}, maxInt, minInt}, red, Normal, 255, nothing},
};
// clang-format on

class FillDispatch : public testing::TestWithParam<pixeltest::TableUnderTest> {};

TEST_P(FillDispatch, ChangesExactlyTheExpectedRectangle) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  const pixels::KernelTable& table = *GetParam().table;
  for (const FillCase& c : fillCases) {
    TestImage destination = destinationOf(c.width, c.height);
    TestImage before = destinationOf(c.width, c.height);
    const ClipWindow* clip = c.clip ? &*c.clip : nullptr;
    pixels::fillRectWith(table, c.colour, clip, destination, static_cast<BlendMode>(c.mode), c.rect,
                         std::uint8_t(c.opacity));
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        std::uint32_t const expected = inside(x, y, c.changed) ? toPixel(c.colour) : pixelAt(before, x, y);
        if (pixelAt(destination, x, y) != expected && wrong++ == 0) {
          ADD_FAILURE() << table.name << ": " << c.name << ": pixel (" << x << ", " << y << ") is " << std::hex
                        << pixelAt(destination, x, y) << ", expected " << expected;
        }
      }
    }
    EXPECT_TRUE(destination.guardsIntact()) << table.name << ": " << c.name;
  }
}

// Alpha 255 counts as no alpha: the whole value, fourth byte included, is
// stored as by an opaque colour; Grey and Rgb never have alpha, whatever their
// unused bytes hold.
TEST_P(FillDispatch, ColoursWithoutEffectiveAlphaAreStoredWhole) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  const pixels::KernelTable& table = *GetParam().table;
  Colour const colours[] = {{Rgb, {1, 2, 3, 0}}, {Grey, {7, 0, 0, 0}}, {GreyAlpha, {9, 255}}, {Rgba, {1, 2, 3, 255}}};
  for (const Colour& colour : colours) {
    TestImage destination = destinationOf(12, 2);
    pixels::fillRectWith(table, colour, nullptr, destination, Normal, {0, 0, 12, 2}, 255);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(pixelAt(destination, x, 1), toPixel(colour)) << "type " << colour.type;
  }
}

// A destination without pixels is never drawn into: its empty bounds must
// not be taken as no restriction.
TEST_P(FillDispatch, DestinationWithoutPixels) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  const pixels::KernelTable& table = *GetParam().table;
  for (auto [width, height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
    TestImage destination(Bgrx32, width, height, width * 4, 0, 32);
    std::mt19937 random(1);
    destination.randomise(random);
    pixels::fillRectWith(table, red, nullptr, destination, Normal, {0, 0, 8, 8}, 255);
    Image source(4, 4, Bgrx32);
    pixels::drawImageWith(table, {0, 0}, nullptr, source, destination, Normal, {0, 0, 8, 8}, 255);
    EXPECT_TRUE(destination.guardsIntact()) << width << "x" << height;
  }
}

struct ImageCase {
  const char* name;
  int width;
  int height;
  Rect rect;
  std::optional<ClipWindow> clip;
  SourceOrigin origin;
  int sourceWidth;
  int sourceHeight;
  int format;
  int mode;
  int opacity;
  Rect changed;
  int shiftX;  // a changed pixel (x, y) shows source pixel (x + shiftX, y + shiftY)
  int shiftY;
};

// clang-format off
ImageCase const imageCases[] = {
    {"rect from -3: column 0 shows source column 3", 10, 2, {-3, 0, 5, 2}, std::nullopt, {0, 0}, 10, 2, Bgrx32, Normal, 255, {0, 0, 5, 2}, 3, 0},
    {"origin (2, 1) of a 5x4 source into {10, 10, 20, 20}", 25, 25, {10, 10, 20, 20}, std::nullopt, {2, 1}, 5, 4, Bgrx32, Normal, 255, {10, 10, 13, 13}, -8, -9},
    {"cut at the left edge by 3 columns starts at source column sx + 3", 10, 1, {-3, 0, 7, 1}, std::nullopt, {1, 0}, 12, 1, Bgrx32, Normal, 255, {0, 0, 7, 1}, 4, 0},
    {"negative origin: the source starts inside the rectangle", 10, 5, {0, 0, 6, 4}, std::nullopt, {-2, -1}, 3, 2, Bgrx32, Normal, 255, {2, 1, 5, 3}, -2, -1},
    {"clip with offset", 12, 4, {-4, -1, 6, 2}, ClipWindow{{1, 0, 9, 3}, 4, 1}, {0, 0}, 10, 3, Bgrx32, Normal, 255, {1, 0, 9, 3}, 0, 0},
    {"band clip of a picture crossing the band", 20, 10, {3, 35, 13, 55}, ClipWindow{{0, 0, 20, 10}, 0, -40}, {0, 0}, 10, 20, Bgrx32, Normal, 255, {3, 0, 13, 10}, -3, 5},
    {"picture wholly outside the clip", 20, 10, {0, 0, 5, 5}, ClipWindow{{6, 0, 20, 10}, 0, 0}, {0, 0}, 5, 5, Bgrx32, Normal, 255, nothing, 0, 0},
    {"origin at the source's right edge", 20, 10, {0, 0, 5, 5}, std::nullopt, {10, 0}, 10, 10, Bgrx32, Normal, 255, nothing, 0, 0},
    {"origin below the source", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 12}, 10, 10, Bgrx32, Normal, 255, nothing, 0, 0},
    {"source of width 0", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 0}, 0, 3, Bgrx32, Normal, 255, nothing, 0, 0},
    {"source of height 0", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 0}, 4, 0, Bgrx32, Normal, 255, nothing, 0, 0},
    {"empty clip rectangle", 20, 10, {0, 0, 5, 5}, ClipWindow{{2, 2, 8, 2}, 0, 0}, {0, 0}, 5, 5, Bgrx32, Normal, 255, nothing, 0, 0},
    {"empty rect", 20, 10, {4, 0, 4, 5}, std::nullopt, {0, 0}, 5, 5, Bgrx32, Normal, 255, nothing, 0, 0},
    {"inverted rect", 20, 10, {8, 0, 4, 5}, std::nullopt, {0, 0}, 5, 5, Bgrx32, Normal, 255, nothing, 0, 0},
    {"opacity 0", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 0}, 5, 5, Bgrx32, Normal, 0, nothing, 0, 0},
    {"mode 5", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 0}, 5, 5, Bgrx32, 5, 255, nothing, 0, 0},
    {"mode -1", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 0}, 5, 5, Bgrx32, -1, 255, nothing, 0, 0},
    {"format 5", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 0}, 5, 5, 5, Normal, 255, nothing, 0, 0},
    {"format -1", 20, 10, {0, 0, 5, 5}, std::nullopt, {0, 0}, 5, 5, -1, Normal, 255, nothing, 0, 0},
    {"origin at the lowest 32-bit value", 20, 10, {0, 0, 5, 5}, std::nullopt, {minInt, 0}, 5, 5, Bgrx32, Normal, 255, nothing, 0, 0},
    {"origin at the highest 32-bit value, rect far left", 20, 10, {minInt, 0, 5, 5}, std::nullopt, {maxInt, 0}, 5, 5, Bgrx32, Normal, 255, nothing, 0, 0},
    {"rect from the lowest 32-bit value, origin far right", 20, 10, {minInt, 0, 5, 5}, std::nullopt, {maxInt - 2, 0}, 5, 5, Bgrx32, Normal, 255, nothing, 0, 0},
    {"rect and origin both at the lowest 32-bit value", 20, 10, {minInt, 0, 3, 2}, std::nullopt, {minInt, 0}, 5, 5, Bgrx32, Normal, 255, {0, 0, 3, 2}, 0, 0},
    {"rect near the lowest value, origin pulls the source into view", 20, 10, {minInt + 5, 0, 4, 2}, std::nullopt, {maxInt, 0}, 16, 2, Bgrx32, Normal, 255, nothing, 0, 0},
    // At the edges of a rectangle drawn whole, without a clip: just inside,
    // and one pixel past each edge of the destination and of the source.
    {"whole, at the destination's bottom-right corner", 20, 10, {12, 2, 20, 10}, std::nullopt, {1, 2}, 9, 10, Bgrx32, Normal, 255, {12, 2, 20, 10}, -11, 0},
    {"one column past the destination's right edge", 20, 10, {13, 2, 21, 10}, std::nullopt, {0, 0}, 8, 8, Bgrx32, Normal, 255, {13, 2, 20, 10}, -13, -2},
    {"one row past the destination's bottom edge", 20, 10, {4, 3, 12, 11}, std::nullopt, {0, 0}, 8, 8, Bgrx32, Normal, 255, {4, 3, 12, 10}, -4, -3},
    {"one column before the destination's left edge", 20, 10, {-1, 0, 7, 8}, std::nullopt, {0, 0}, 8, 8, Bgrx32, Normal, 255, {0, 0, 7, 8}, 1, 0},
    {"one row above the destination's top edge", 20, 10, {0, -1, 8, 7}, std::nullopt, {0, 0}, 8, 8, Bgrx32, Normal, 255, {0, 0, 8, 7}, 0, 1},
    {"source one column short of the rectangle", 20, 10, {2, 1, 10, 9}, std::nullopt, {1, 0}, 8, 8, Bgrx32, Normal, 255, {2, 1, 9, 9}, -1, -1},
    {"source one row short of the rectangle", 20, 10, {2, 1, 10, 9}, std::nullopt, {0, 1}, 8, 8, Bgrx32, Normal, 255, {2, 1, 10, 8}, -2, 0},
    {"origin one column left of the source", 20, 10, {2, 1, 10, 9}, std::nullopt, {-1, 0}, 16, 8, Bgrx32, Normal, 255, {3, 1, 10, 9}, -3, -1},
    {"origin one row above the source", 20, 10, {2, 1, 18, 9}, std::nullopt, {0, -1}, 16, 8, Bgrx32, Normal, 255, {2, 2, 18, 9}, -2, -2},
};
// clang-format on

// Source pixels that tell their position: blue x, green y, red 0x5A, fourth
// byte 0xC3 (the full-opacity Bgrx32 copy keeps all four).
std::uint32_t sourcePixel(int x, int y) { return 0xC35A0000u | std::uint32_t(y) << 8 | std::uint32_t(x); }

class ImageDispatch : public testing::TestWithParam<pixeltest::TableUnderTest> {};

// Each case between TestImages, reached through their virtual calls, then
// between two Images, which most calls draw with and which are reached
// through the inline accessors (by another path where nothing is cut).
TEST_P(ImageDispatch, ChangesExactlyTheExpectedRectangle) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  const pixels::KernelTable& table = *GetParam().table;
  for (const ImageCase& c : imageCases) {
    auto const check = [&](const IImage& source, IImage& destination, const char* images) {
      TestImage before = destinationOf(c.width, c.height);
      std::memcpy(destination.lockPixels(), before.data(), before.usedBytes());
      for (int y = 0; y < c.sourceHeight; ++y) {
        for (int x = 0; x < c.sourceWidth; ++x) {
          std::uint32_t const value = sourcePixel(x, y);
          std::memcpy(const_cast<std::uint8_t*>(source.lockPixelsConst()) + y * source.getPitch() + x * 4, &value, 4);
        }
      }
      const ClipWindow* clip = c.clip ? &*c.clip : nullptr;
      pixels::drawImageWith(table, c.origin, clip, source, destination, static_cast<BlendMode>(c.mode), c.rect,
                            std::uint8_t(c.opacity));
      int wrong = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          std::uint32_t const expected =
              inside(x, y, c.changed) ? sourcePixel(x + c.shiftX, y + c.shiftY) : pixelAt(before, x, y);
          if (pixelAt(destination, x, y) != expected && wrong++ == 0) {
            ADD_FAILURE() << table.name << ", " << images << ": " << c.name << ": pixel (" << x << ", " << y << ") is "
                          << std::hex << pixelAt(destination, x, y) << ", expected " << expected;
          }
        }
      }
    };
    TestImage destination = destinationOf(c.width, c.height);
    TestImage source(static_cast<PixelFormat>(c.format), c.sourceWidth, c.sourceHeight, c.sourceWidth * 4, 0, 0);
    check(source, destination, "TestImages");
    EXPECT_TRUE(destination.guardsIntact()) << table.name << ": " << c.name;
    if (c.format == Bgrx32) {
      // The destination's rows lie between guard bytes of their block.
      constexpr std::size_t guard = 64;
      std::size_t const rows = std::size_t(c.width) * 4 * std::size_t(c.height);
      std::shared_ptr<std::uint8_t[]> const block(new std::uint8_t[guard + rows + guard]);
      std::memset(block.get(), 0xA5, guard + rows + guard);
      Image exactDestination(c.width, c.height, c.width * 4,
                             std::shared_ptr<std::uint8_t[]>(block, block.get() + guard));
      Image const exactSource(c.sourceWidth, c.sourceHeight, Bgrx32);
      check(exactSource, exactDestination, "Images");
      bool const guardsIntact =
          std::all_of(block.get(), block.get() + guard, [](std::uint8_t b) { return b == 0xA5; }) &&
          std::all_of(block.get() + guard + rows, block.get() + guard + rows + guard,
                      [](std::uint8_t b) { return b == 0xA5; });
      EXPECT_TRUE(guardsIntact) << table.name << ", Images: " << c.name;
    }
  }
}

// An Image of the given format holding random bytes, and a TestImage with the
// same pixels and pitch.
struct ImagePair {
  Image image;
  TestImage test;
};

ImagePair randomPair(PixelFormat format, int width, int height, std::uint32_t seed) {
  std::mt19937 random(seed);
  ImagePair pair{Image(width, height, format), TestImage(format, width, height, width * bytesPerPixel(format), 0, 32)};
  pair.test.randomise(random);
  std::memcpy(pair.image.lockPixels(), pair.test.data(), pair.test.usedBytes());
  return pair;
}

std::vector<std::uint8_t> bytesOf(IImage& image) {
  const std::uint8_t* pixels = image.lockPixels();
  return {pixels, pixels + std::size_t(image.getHeight()) * std::size_t(image.getPitch())};
}

// The library's own Image is reached through its inline accessors, any other
// IImage through its virtual calls: both must draw the same pixels, each of
// source and destination either way, for random rectangles past the edges,
// clips and origins. (The TestImages' pixels are checked against the model
// by the kernel suites.)
TEST_P(ImageDispatch, ImagesDrawAsAnyOtherImage) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  const pixels::KernelTable& table = *GetParam().table;
  std::mt19937 random(77);
  auto const randomIn = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int index = 0; index < 200; ++index) {
    auto const format = static_cast<PixelFormat>(index % 5);
    auto const mode = static_cast<BlendMode>(randomIn(0, 4));
    auto const opacity = static_cast<std::uint8_t>(index % 3 == 0 ? 255 : randomIn(1, 254));
    int const left = randomIn(-20, 40);
    int const top = randomIn(-5, 12);
    Rect const rect{left, top, left + randomIn(1, 40), top + randomIn(1, 12)};
    std::optional<ClipWindow> clip;
    if (index % 2) clip = ClipWindow{{randomIn(-4, 10), randomIn(-2, 4), randomIn(10, 40), randomIn(4, 12)}, 3, -2};
    SourceOrigin const origin{randomIn(-4, 6), randomIn(-3, 3)};
    ImagePair const source = randomPair(format, randomIn(1, 30), randomIn(1, 10), random());
    std::uint32_t const seed = random();
    Colour const colour{index % 4, {std::uint8_t(seed), std::uint8_t(seed >> 8), std::uint8_t(seed >> 16), 128}};

    ImagePair expected = randomPair(Bgrx32, 36, 10, seed);
    pixels::drawImageWith(table, origin, clip ? &*clip : nullptr, source.test, expected.test, mode, rect, opacity);
    for (int exact = 1; exact < 4; ++exact) {
      ImagePair destination = randomPair(Bgrx32, 36, 10, seed);
      const IImage& from = exact & 1 ? static_cast<const IImage&>(source.image) : source.test;
      IImage& to = exact & 2 ? static_cast<IImage&>(destination.image) : destination.test;
      pixels::drawImageWith(table, origin, clip ? &*clip : nullptr, from, to, mode, rect, opacity);
      EXPECT_EQ(bytesOf(to), bytesOf(expected.test))
          << table.name << ": case " << index << ", Image as " << (exact & 1 ? "source" : "")
          << (exact & 2 ? " destination" : "");
    }

    ImagePair filled = randomPair(Bgrx32, 36, 10, seed);
    pixels::fillRectWith(table, colour, clip ? &*clip : nullptr, filled.image, mode, rect, opacity);
    pixels::fillRectWith(table, colour, clip ? &*clip : nullptr, filled.test, mode, rect, opacity);
    EXPECT_EQ(bytesOf(filled.image), bytesOf(filled.test)) << table.name << ": fill case " << index;
    EXPECT_TRUE(filled.test.guardsIntact());
  }
}

std::string tableName(const testing::TestParamInfo<pixeltest::TableUnderTest>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Tables, FillDispatch, testing::ValuesIn(pixeltest::tablesUnderTest()), tableName);
INSTANTIATE_TEST_SUITE_P(Tables, ImageDispatch, testing::ValuesIn(pixeltest::tablesUnderTest()), tableName);

#if defined(__x86_64__)
// Whether the kernel lists the feature among the processor's flags: the
// operating system's own answer, which also drops features whose registers
// it does not save, found without the product's detection.
bool processorFlag(const std::string& flag) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::string word;
    while (words >> word) {
      if (word == flag) return true;
    }
    return false;
  }
  return false;
}
#endif

// The widest table the processor runs is the one chosen: on x86-64 AVX-512
// (F, BW and VL) where it has them, then AVX2, SSE2 being the floor; on
// AArch64 NEON is always there; elsewhere only the narrow table is built.
TEST(ActiveTable, IsTheWidestThisProcessorRuns) {
#if defined(__x86_64__)
  if (!std::ifstream("/proc/cpuinfo")) GTEST_SKIP() << "no /proc/cpuinfo to ask";
  bool const avx512 = processorFlag("avx512f") && processorFlag("avx512bw") && processorFlag("avx512vl");
  std::string const expected = avx512 ? "avx512" : processorFlag("avx2") ? "avx2" : "sse2";
  EXPECT_EQ(pixels::avx512Supported(), avx512);
  EXPECT_EQ(pixels::avx2Supported(), processorFlag("avx2"));
#elif defined(__aarch64__)
  std::string const expected = "neon";
#else
  std::string const expected = "narrow";
#endif
  EXPECT_EQ(std::string(pixels::activeKernelTable().name), expected);
}

// A class derived from Image may override what Image does; only an image that
// is exactly an Image is reached without its virtual calls.
TEST(PublicOperations, DrawIntoWhatAnImageSubclassLocks) {
  class Elsewhere : public Image {
   public:
    Elsewhere() : Image(8, 2, Bgrx32) {}
    std::uint8_t* lockPixels() override {
      ++locks;
      return pixels.data();
    }
    void unlockPixels() override { ++unlocks; }
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(8 * 2 * 4 + imageTailBytes);
    int locks = 0;
    int unlocks = 0;
  };
  Elsewhere destination;
  std::memset(destination.Image::lockPixels(), 0, 8 * 2 * 4);
  fillRect({Rgb, {1, 2, 3, 0}}, nullptr, destination, Normal, {0, 0, 8, 2}, 255);
  Image source(8, 2, Bgrx32);
  std::memset(source.lockPixels(), 0x44, 8 * 2 * 4);
  drawImage({0, 0}, nullptr, source, destination, Normal, {0, 1, 8, 2}, 255);
  EXPECT_EQ(destination.locks, 2);
  EXPECT_EQ(destination.unlocks, 2);
  EXPECT_EQ(pixelAt(destination, 7, 0), 0x00010203u);
  EXPECT_EQ(pixelAt(destination, 7, 1), 0x44444444u);
  std::uint32_t untouched;
  std::memcpy(&untouched, destination.Image::lockPixels(), 4);
  EXPECT_EQ(untouched, 0u);
}

// The public operations reach the table chosen for the process.
TEST(PublicOperations, DrawThroughTheActiveTable) {
  TestImage destination = destinationOf(20, 3);
  fillRect({Rgb, {1, 2, 3, 0}}, nullptr, destination, Normal, {2, 1, 19, 2}, 255);
  EXPECT_EQ(pixelAt(destination, 2, 1), 0x00010203u);
  EXPECT_EQ(pixelAt(destination, 18, 1), 0x00010203u);
  Image source(4, 1, Bgrx32);
  std::uint32_t const value = 0x11223344u;
  for (int x = 0; x < 4; ++x) std::memcpy(source.lockPixels() + 4 * x, &value, 4);
  drawImage({0, 0}, nullptr, source, destination, Normal, {0, 2, 4, 3}, 255);
  EXPECT_EQ(pixelAt(destination, 3, 2), value);
  EXPECT_TRUE(destination.guardsIntact());
}

}  // namespace
