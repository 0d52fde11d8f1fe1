// Transformed pictures (settleTransformedImage, drawTransformedPart): the
// narrow table against the model of transform_model.h for every flip, turn,
// filter, tint, format, mode and opacity class, with sizes from one pixel to
// four times the part and parts inside, across and beyond the picture's
// edges; every table against the narrow one, each drawing in random parts
// what the narrow table draws whole, over random bytes, alignments, row
// orders and bands, with guard bytes around the destination and sources
// that end at their tail; a white tint against none; and what draws
// nothing. Every case comes from its seed; a failure names the case and the
// first wrong pixel.
#include "pixels/transformed_image.h"
#include "image/image.h"
#include "pixels/kernel_tables.h"
#include "reference_model.h"
#include "tables_under_test.h"
#include "test_image.h"
#include "transform_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zelvor;
using pixels::Filter;
using pixels::Flip;
using pixels::QuarterTurns;
using pixeltest::TestImage;

int randomIn(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

const char* const formatNames[] = {"Gray8", "Bgr24", "GrayAlpha16", "Bgra32", "Bgrx32"};
const char* const modeNames[] = {"Normal", "Add", "Subtract", "Multiply", "InverseMultiply"};

// What is drawn, apart from where.
struct Kind {
  int flip;
  int turns;
  bool linear;
  int tint;  // 0 none, 1 a colour, 2 white
  int format;
  int mode;
  bool partial;
};

constexpr int kindCount = 4 * 4 * 2 * 3 * 5 * 5 * 2;

Kind kindAt(int index) {
  Kind k{};
  k.partial = index % 2 == 1, index /= 2;
  k.mode = index % 5, index /= 5;
  k.format = index % 5, index /= 5;
  k.tint = index % 3, index /= 3;
  k.linear = index % 2 == 1, index /= 2;
  k.turns = index % 4, index /= 4;
  k.flip = index % 4;
  return k;
}

// One case: the kind, the picture, the part, the destination on a screen
// band, and the colours.
struct Case {
  std::uint32_t seed;
  Kind kind;
  int sourceWidth, sourceHeight, sourcePitch, sourceOffset;
  Rect part;
  Rect destination;
  int screenWidth;  // the band's columns 0..screenWidth
  int bandTop;      // its first screen row
  int bandHeight;
  int bandOffset;  // bytes from a 32-byte boundary
  bool bottomUp;   // rows stored last first (negative pitch)
  std::uint8_t tint[3];
  int opacity;

  Rect band() const { return {0, bandTop, screenWidth, bandTop + bandHeight}; }

  std::string describe() const {
    std::ostringstream text;
    text << "seed " << seed << ": " << formatNames[kind.format] << " " << modeNames[kind.mode] << " opacity " << opacity
         << ", flip " << kind.flip << ", turns " << kind.turns << (kind.linear ? ", linear" : ", nearest");
    if (kind.tint) text << ", tint " << int(tint[0]) << " " << int(tint[1]) << " " << int(tint[2]);
    text << "; picture " << sourceWidth << "x" << sourceHeight << " pitch " << sourcePitch << " at +" << sourceOffset
         << ", part {" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom
         << "}, destination {" << destination.left << ", " << destination.top << ", " << destination.right << ", "
         << destination.bottom << "}, band " << screenWidth << "x" << bandHeight << " from row " << bandTop << " at +"
         << bandOffset << (bottomUp ? " bottom up" : "");
    return text.str();
  }
};

// A size along one axis of the destination, for a part of `part` pixels
// there: one pixel, smaller, the same, or up to four times larger.
int destinationSize(std::mt19937& random, int part) {
  switch (randomIn(random, 0, 5)) {
    case 0: return 1;
    case 1: return randomIn(random, 1, part);
    case 2: return part;
    case 3: return randomIn(random, part, 2 * part);
    default: return randomIn(random, 1, 4 * part);
  }
}

// Parts inside the picture, across an edge, or beyond it altogether.
Rect partOf(std::mt19937& random, int width, int height) {
  auto const span = [&](int size) {
    switch (randomIn(random, 0, 3)) {
      case 0: {
        int const start = randomIn(random, 0, size - 1);
        return std::pair{start, randomIn(random, start + 1, size)};
      }
      case 1: {
        int const start = randomIn(random, -4, size - 1);
        return std::pair{start, randomIn(random, std::max(start + 1, size), size + 4)};
      }
      case 2: {
        int const start = randomIn(random, -5, -1);
        return std::pair{start, randomIn(random, start + 1, size + 2)};
      }
      default: return std::pair{0, size};
    }
  };
  auto const [left, right] = span(width);
  auto const [top, bottom] = span(height);
  return {left, top, right, bottom};
}

Case makeCase(std::uint32_t seed, const Kind& kind, int largest) {
  std::mt19937 random(seed);
  Case c{};
  c.seed = seed;
  c.kind = kind;
  c.sourceWidth = randomIn(random, 1, largest);
  c.sourceHeight = randomIn(random, 1, largest);
  c.sourcePitch = c.sourceWidth * model::bytesPerPixel(kind.format) + (randomIn(random, 0, 3) == 0 ? 3 : 0);
  c.sourceOffset = randomIn(random, 0, 15);
  c.part = partOf(random, c.sourceWidth, c.sourceHeight);
  bool const turned = kind.turns % 2 == 1;
  int const partWidth = c.part.right - c.part.left;
  int const partHeight = c.part.bottom - c.part.top;
  // A third unscaled, drawn straight from the picture's rows.
  bool const unscaled = randomIn(random, 0, 2) == 0;
  int const width =
      unscaled ? (turned ? partHeight : partWidth) : destinationSize(random, turned ? partHeight : partWidth);
  int const height =
      unscaled ? (turned ? partWidth : partHeight) : destinationSize(random, turned ? partWidth : partHeight);
  c.screenWidth = randomIn(random, 1, width + 8);
  c.bandTop = randomIn(random, -3, 5);
  c.bandHeight = randomIn(random, 1, height + 6);
  int const left = randomIn(random, -width + 1, c.screenWidth - 1);
  int const top = randomIn(random, c.bandTop - height + 1, c.bandTop + c.bandHeight - 1);
  c.destination = {left, top, left + width, top + height};
  c.bandOffset = randomIn(random, 0, 7) == 0 ? randomIn(random, 1, 3) : 4 * randomIn(random, 0, 7);
  c.bottomUp = randomIn(random, 0, 3) == 0;
  c.tint[0] = kind.tint == 2 ? 255 : pixeltest::biasedByte(random);
  c.tint[1] = kind.tint == 2 ? 255 : pixeltest::biasedByte(random);
  c.tint[2] = kind.tint == 2 ? 255 : pixeltest::biasedByte(random);
  c.opacity = kind.partial ? (randomIn(random, 0, 2) == 0 ? 254 : randomIn(random, 1, 254)) : 255;
  return c;
}

pixels::TransformSettings settingsOf(const Case& c, TestImage& source) {
  pixels::TransformSettings s;
  s.picture = {source.data(), c.sourcePitch, static_cast<PixelFormat>(c.kind.format), c.sourceWidth, c.sourceHeight};
  s.part = c.part;
  s.destination = c.destination;
  s.flip = static_cast<Flip>(c.kind.flip);
  s.turns = static_cast<QuarterTurns>(c.kind.turns);
  s.filter = c.kind.linear ? Filter::Linear : Filter::Nearest;
  if (c.kind.tint) s.tint = pixels::Tint{c.tint[0], c.tint[1], c.tint[2]};
  s.mode = static_cast<BlendMode>(c.kind.mode);
  s.opacity = static_cast<std::uint8_t>(c.opacity);
  return s;
}

model::Transform transformOf(const Case& c) {
  return {c.part,    c.destination, c.kind.flip, c.kind.turns, c.kind.linear, c.kind.tint != 0,
          c.tint[0], c.tint[1],     c.tint[2],   c.kind.mode,  c.opacity};
}

// A band of the screen as the drawing threads see it: rows of screenWidth
// pixels between guard bytes, stored top first or bottom first.
struct Band {
  TestImage image;
  std::uint8_t* rows;  // screen row bandTop, column 0
  std::ptrdiff_t pitch;

  Band(const Case& c, std::mt19937& random)
      : image(Bgrx32, c.screenWidth, c.bandHeight, c.screenWidth * 4, c.bandOffset, 32) {
    image.randomise(random);
    pitch = c.bottomUp ? -std::ptrdiff_t{c.screenWidth} * 4 : std::ptrdiff_t{c.screenWidth} * 4;
    rows = c.bottomUp ? image.data() + std::ptrdiff_t{c.bandHeight - 1} * c.screenWidth * 4 : image.data();
  }

  // The stored row of screen row y.
  const std::uint8_t* row(const Case& c, int y) const { return rows + std::ptrdiff_t{y - c.bandTop} * pitch; }
};

// The first pixel where two bands differ, in screen coordinates, comparing
// the fourth byte only where `fourth` says it is defined; empty when none.
template <class FourthDefined>
std::string firstDifference(const Case& c, const Band& actual, const std::vector<std::uint8_t>& expectedRows,
                            FourthDefined fourth) {
  for (int y = c.bandTop; y < c.bandTop + c.bandHeight; ++y) {
    const std::uint8_t* got = actual.row(c, y);
    const std::uint8_t* want = &expectedRows[std::size_t(y - c.bandTop) * std::size_t(c.screenWidth) * 4];
    for (int x = 0; x < c.screenWidth; ++x) {
      int const bytes = fourth(x, y) ? 4 : 3;
      for (int k = 0; k < bytes; ++k) {
        if (got[4 * x + k] == want[4 * x + k]) continue;
        std::ostringstream text;
        text << c.describe() << "\n  first bad pixel (" << x << ", " << y << ") byte " << k << ": expected "
             << int(want[4 * x + k]) << ", got " << int(got[4 * x + k]);
        return text.str();
      }
    }
  }
  if (!actual.image.guardsIntact()) return c.describe() + "\n  bytes outside the band changed";
  return {};
}

// The band's rows top first.
std::vector<std::uint8_t> topFirst(const Case& c, const Band& band) {
  std::vector<std::uint8_t> bytes;
  for (int y = c.bandTop; y < c.bandTop + c.bandHeight; ++y) {
    const std::uint8_t* row = band.row(c, y);
    bytes.insert(bytes.end(), row, row + 4 * c.screenWidth);
  }
  return bytes;
}

TestImage sourceOf(const Case& c, std::mt19937& random) {
  // No guard bytes: the picture's tail ends its allocation.
  TestImage source(static_cast<PixelFormat>(c.kind.format), c.sourceWidth, c.sourceHeight, c.sourcePitch,
                   c.sourceOffset, 0);
  source.randomise(random);
  return source;
}

// The narrow table against the model: the pixels drawn, and the covered
// rectangle settling reports.
std::string againstModel(const Case& c) {
  std::mt19937 random(c.seed ^ 0x5bd1e995u);
  TestImage source = sourceOf(c, random);
  Band band(c, random);
  model::Frame expected{c.screenWidth, c.bandHeight, c.screenWidth * 4, topFirst(c, band),
                        std::vector<bool>(std::size_t(c.screenWidth) * std::size_t(c.bandHeight), true)};
  // Half the cases hand over the whole band: only its part inside the
  // destination may change.
  Rect const clip = c.seed % 2 ? overlap(c.destination, c.band()) : c.band();
  model::Transform const t = transformOf(c);
  model::SourceFrame const frame = source.sourceFrame();
  model::drawTransformed(expected, c.bandTop, frame, t, clip);

  pixels::SettledTransform const settled =
      pixels::settleTransformedImage(pixels::narrowKernelTable(), settingsOf(c, source));
  if (hasArea(clip)) pixels::drawTransformedPart(settled.operation, clip, band.rows, band.pitch, c.bandTop);
  std::string failure = firstDifference(c, band, expected.bytes, [&](int x, int y) {
    return expected.fourthSignificant[std::size_t((y - c.bandTop) * c.screenWidth + x)];
  });
  if (!failure.empty()) return failure;

  int const width = c.destination.right - c.destination.left;
  int const height = c.destination.bottom - c.destination.top;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      model::Sample s{};
      bool const drawn = model::sample(frame, t, i, j, s);
      int const x = c.destination.left + i;
      int const y = c.destination.top + j;
      bool const covered = x >= settled.covered.left && x < settled.covered.right && y >= settled.covered.top &&
                           y < settled.covered.bottom;
      if (drawn != covered) {
        std::ostringstream text;
        text << c.describe() << "\n  pixel (" << x << ", " << y << ") is " << (drawn ? "" : "not ")
             << "drawn but settling covered {" << settled.covered.left << ", " << settled.covered.top << ", "
             << settled.covered.right << ", " << settled.covered.bottom << "}";
        return text.str();
      }
    }
  }
  return {};
}

TEST(TransformedImageModel, NarrowTableDrawsEveryKindAsTheModel) {
  for (int index = 0; index < kindCount; ++index) {
    Kind const kind = kindAt(index);
    std::string failure;
    for (int n = 0; n < 6 && failure.empty(); ++n) {
      failure = againstModel(makeCase(std::uint32_t(index * 16 + n), kind, n == 0 ? 3 : 9));
    }
    ASSERT_EQ(failure, "");
  }
}

// The destination rectangle cut into a random grid of parts.
std::vector<Rect> cutIntoParts(const Rect& whole, std::mt19937& random) {
  auto const cuts = [&](int from, int to) {
    std::vector<int> at{from, to};
    int const count = randomIn(random, 0, 3);
    for (int i = 0; i < count; ++i) at.push_back(randomIn(random, from, to));
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
  };
  std::vector<int> const columns = cuts(whole.left, whole.right);
  std::vector<int> const rows = cuts(whole.top, whole.bottom);
  std::vector<Rect> parts;
  for (std::size_t j = 0; j + 1 < rows.size(); ++j) {
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
      parts.push_back({columns[i], rows[j], columns[i + 1], rows[j + 1]});
    }
  }
  std::shuffle(parts.begin(), parts.end(), random);
  return parts;
}

// The table draws in parts what the narrow table draws whole.
std::string againstNarrow(const pixels::KernelTable& table, const Case& c) {
  std::mt19937 random(c.seed ^ 0x27d4eb2du);
  TestImage source = sourceOf(c, random);
  Band whole(c, random);
  std::mt19937 same(c.seed ^ 0x27d4eb2du);
  TestImage unused = sourceOf(c, same);
  Band inParts(c, same);
  Rect const clip = overlap(c.destination, c.band());
  pixels::TransformSettings const settings = settingsOf(c, source);
  if (hasArea(clip)) {
    pixels::drawTransformedPart(pixels::settleTransformedImage(pixels::narrowKernelTable(), settings).operation, clip,
                                whole.rows, whole.pitch, c.bandTop);
    pixels::TransformedImage const operation = pixels::settleTransformedImage(table, settings).operation;
    for (const Rect& part : cutIntoParts(clip, random)) {
      pixels::drawTransformedPart(operation, part, inParts.rows, inParts.pitch, c.bandTop);
    }
  }
  bool const copiesWhole = c.kind.mode == Normal && c.opacity == 255 && c.kind.format == Bgrx32;
  return firstDifference(c, inParts, topFirst(c, whole), [&](int, int) { return copiesWhole; });
}

class TransformedImageTables : public testing::TestWithParam<pixeltest::TableUnderTest> {};

TEST_P(TransformedImageTables, DrawInRandomPartsWhatTheNarrowTableDrawsWhole) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  std::mt19937 kinds(11);
  for (int index = 0; index < 15000; ++index) {
    Kind const kind = kindAt(randomIn(kinds, 0, kindCount - 1));
    ASSERT_EQ(againstNarrow(*GetParam().table, makeCase(std::uint32_t(500000 + index), kind, 40)), "");
  }
}

// Wide destinations and tall ones: more columns or pixels than one buffer
// holds, so that the chunks meet.
TEST_P(TransformedImageTables, DestinationsLargerThanOneBuffer) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  std::mt19937 kinds(12);
  for (int index = 0; index < 60; ++index) {
    Kind const kind = kindAt(randomIn(kinds, 0, kindCount - 1));
    Case c = makeCase(std::uint32_t(700000 + index), kind, 60);
    int const width = index % 2 ? randomIn(kinds, 513, 1100) : randomIn(kinds, 1, 12);
    int const height = index % 2 ? randomIn(kinds, 1, 12) : randomIn(kinds, 400, 700);
    c.destination = {-randomIn(kinds, 0, 3), c.bandTop, 0, c.bandTop + height};
    c.destination.right = c.destination.left + width;
    c.screenWidth = width;
    c.bandHeight = height;
    ASSERT_EQ(againstNarrow(*GetParam().table, c), "");
  }
}

// The tinted transform kernels with a white tint give every byte the
// untinted ones give, mirrored or not, at every width of step (settling does
// not even choose them then; this is their arithmetic).
TEST_P(TransformedImageTables, WhiteTintDrawsWhatNoTintDraws) {
  if (!GetParam().table) GTEST_SKIP() << pixeltest::missingInstructions;
  const pixels::KernelTable& table = *GetParam().table;
  std::mt19937 random(13);
  for (int format = 0; format < 5; ++format) {
    for (int mode = 0; mode < 5; ++mode) {
      for (int partial = 0; partial < 2; ++partial) {
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
          int const width = randomIn(random, 1, 40);
          int const height = randomIn(random, 1, 3);
          int const pitch = width * model::bytesPerPixel(format);
          TestImage source(static_cast<PixelFormat>(format), width, height, pitch, randomIn(random, 0, 15), 0);
          source.randomise(random);
          TestImage plain(Bgrx32, width, height, width * 4, 4 * randomIn(random, 0, 7), 32);
          plain.randomise(random);
          TestImage white(Bgrx32, width, height, width * 4, 0, 32);
          std::memcpy(white.data(), plain.data(), plain.usedBytes());
          pixels::SourceRows const rows{source.data() + (mirrored ? pitch - model::bytesPerPixel(format) : 0), pitch};
          std::uint32_t const weight = partial ? randomIn(random, 1, 254) : 256;
          table.transformed[mode][partial][format][mirrored][0]({plain.data(), width * 4, width, height}, rows, weight,
                                                                0);
          table.transformed[mode][partial][format][mirrored][1]({white.data(), width * 4, width, height}, rows, weight,
                                                                0xFFFFFFu);
          ASSERT_EQ(std::memcmp(plain.data(), white.data(), plain.usedBytes()), 0)
              << table.name << " " << formatNames[format] << " " << modeNames[mode] << (partial ? " partial" : "")
              << (mirrored ? " mirrored" : "") << " width " << width;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, TransformedImageTables, testing::ValuesIn(pixeltest::tablesUnderTest()),
                         [](const testing::TestParamInfo<pixeltest::TableUnderTest>& info) { return info.param.name; });

// Settlings that draw nothing at all, and the one that draws everything of a
// part only partly inside the picture.
TEST(TransformedImageSettle, WhatDrawsNothing) {
  std::vector<std::uint8_t> pixels(4 * 4 * 4 + imageTailBytes, 0x80);
  pixels::TransformSettings base;
  base.picture = {pixels.data(), 16, Bgra32, 4, 4};
  base.part = {0, 0, 4, 4};
  base.destination = {10, 10, 18, 18};
  struct Variation {
    const char* name;
    void (*change)(pixels::TransformSettings&);
  };
  Variation const variations[] = {
      {"opacity 0", [](pixels::TransformSettings& s) { s.opacity = 0; }},
      {"mode out of range", [](pixels::TransformSettings& s) { s.mode = static_cast<BlendMode>(5); }},
      {"format out of range", [](pixels::TransformSettings& s) { s.picture.format = static_cast<PixelFormat>(5); }},
      {"no pixels", [](pixels::TransformSettings& s) { s.picture.pixels = nullptr; }},
      {"picture without width", [](pixels::TransformSettings& s) { s.picture.width = 0; }},
      {"empty part",
       [](pixels::TransformSettings& s) {
         s.part = {2, 0, 2, 4};
       }},
      {"inverted part",
       [](pixels::TransformSettings& s) {
         s.part = {3, 0, 1, 4};
       }},
      {"part left of the picture",
       [](pixels::TransformSettings& s) {
         s.part = {-3, 0, 0, 4};
       }},
      {"part below the picture",
       [](pixels::TransformSettings& s) {
         s.part = {0, 4, 4, 9};
       }},
      {"empty destination",
       [](pixels::TransformSettings& s) {
         s.destination = {10, 10, 10, 18};
       }},
      {"inverted destination",
       [](pixels::TransformSettings& s) {
         s.destination = {18, 10, 10, 18};
       }},
      {"destination wider than 2^31 - 1",
       [](pixels::TransformSettings& s) {
         s.destination = {-2147483647 - 1, 0, 2147483647, 8};
       }},
  };
  for (const Variation& variation : variations) {
    pixels::TransformSettings s = base;
    variation.change(s);
    pixels::SettledTransform const settled = pixels::settleTransformedImage(pixels::narrowKernelTable(), s);
    EXPECT_EQ(settled.operation.composite, nullptr) << variation.name;
    EXPECT_FALSE(hasArea(settled.covered)) << variation.name;
  }
  // Half the part lies left of the picture: scaled by two, turned once, the
  // covered rows are the lower half of the destination.
  pixels::TransformSettings s = base;
  s.part = {-4, 0, 4, 4};
  s.destination = {0, 0, 8, 16};
  s.turns = QuarterTurns::Quarter;
  EXPECT_EQ(pixels::settleTransformedImage(pixels::narrowKernelTable(), s).covered, (Rect{0, 8, 8, 16}));
}

}  // namespace
