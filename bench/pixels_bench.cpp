// Throughput of the pixel operations, in drawn pixels per second, each case
// through every kernel table the processor runs (SSE2, AVX2 and AVX-512 where
// present on x86-64, NEON on AArch64, and the narrow-only table everywhere),
// so that one run compares them under the same load: fills of a whole 800 x 10 band
// in every mode and class, the demo's blits into such a band at every
// destination alignment, and the scene's flakes, many of them, each drawn
// with one call into a whole frame (also given as time per sprite). The band
// is a MemoryHelper buffer like the render workers' and stays in cache.
// Runs on the main thread only.
#include "image/image.h"
#include "image/memory_helper.h"
#include "pixels/blend.h"
#include "pixels/kernel_tables.h"
#include "pixels/transformed_image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zelvor;

constexpr int bandWidth = 800;
constexpr int bandRows = 10;
const char* const modeNames[] = {"Normal", "Add", "Subtract", "Multiply", "InverseMultiply"};

void scribble(IImage& image, std::uint32_t seed) {
  std::uint8_t* bytes = image.lockPixels();
  std::size_t const size = std::size_t(image.getHeight()) * std::size_t(image.getPitch());
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(seed >> 24);
  }
}

Image makeBand() {
  Image band(bandWidth, bandRows, bandWidth * 4, MemoryHelper::allocateBuffer(bandWidth * 4 * bandRows));
  scribble(band, 1);
  return band;
}

void fillBand(benchmark::State& state, const pixels::KernelTable& table, BlendMode mode, bool partial, bool alpha) {
  Image band = makeBand();
  Colour const colour = alpha ? Colour{Rgba, {200, 120, 40, 160}} : Colour{Rgb, {200, 120, 40, 0}};
  std::uint8_t const opacity = partial ? 128 : 255;
  Rect const rect{0, 0, bandWidth, bandRows};
  for (auto _ : state) {
    pixels::fillRectWith(table, colour, nullptr, band, mode, rect, opacity);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bandWidth * bandRows);
}

struct Blit {
  const char* name;
  PixelFormat format;
  int width;
  int height;
  BlendMode mode;
  std::uint8_t opacity;
};

// Sprites land at every column of a band; those taller than the band are
// cut to it as the drawer's clip would.
void blitIntoBand(benchmark::State& state, const pixels::KernelTable& table, const Blit& blit) {
  Image band = makeBand();
  Image source(blit.width, blit.height, blit.format);
  scribble(source, 2);
  std::vector<Rect> rects;
  std::int64_t pixelsPerRound = 0;
  int const top = (bandRows - blit.height) / 2;
  int const positions = blit.width >= bandWidth ? 1 : 64;
  for (int i = 0; i < positions; ++i) {
    int const left = blit.width >= bandWidth ? 0 : (i * 37) % (bandWidth - blit.width);
    rects.push_back({left, top, left + blit.width, top + blit.height});
    pixelsPerRound += std::int64_t{blit.width} * (std::min(bandRows, top + blit.height) - std::max(0, top));
  }
  for (auto _ : state) {
    for (const Rect& rect : rects)
      pixels::drawImageWith(table, {0, 0}, nullptr, source, band, blit.mode, rect, blit.opacity);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixelsPerRound);
}

Blit const blits[] = {
    {"blit/picture 64x64 Bgra32 Normal opacity 128", Bgra32, 64, 64, Normal, 128},
    {"blit/snowflake 16x16 GrayAlpha16 Add opacity 96", GrayAlpha16, 16, 16, Add, 96},
    {"blit/snowflake 8x8 Bgra32 Add opacity 96", Bgra32, 8, 8, Add, 96},
    {"blit/dot 1x1 Bgra32 Add opacity 96 (the cost of a call)", Bgra32, 1, 1, Add, 96},
    {"blit/band 800x10 Bgrx32 copy", Bgrx32, 800, 10, Normal, 255},
    {"blit/band 800x10 Bgra32 Normal opacity 128", Bgra32, 800, 10, Normal, 128},
    {"blit/band 800x10 GrayAlpha16 Add opacity 96", GrayAlpha16, 800, 10, Add, 96},
};

// The flakes of the demo scene, many more of them, each drawn with one call
// into a whole 800 x 600 frame at a random position (those near the right and
// bottom edges are cut): half 8 x 8 Bgra32 and half 16 x 16 GrayAlpha16, Add,
// opacity 32 to 192. What a sprite costs when sprites are many and small: the
// call, the clip, the kernel's per-row work and the frame's cache lines.
constexpr int frameWidth = 800;
constexpr int frameHeight = 600;
constexpr int flakeCount = 90000;

struct Flake {
  Rect rect;
  bool small;
  std::uint8_t opacity;
};

std::vector<Flake> scatterFlakes() {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> column(0, frameWidth - 1);
  std::uniform_int_distribution<int> row(0, frameHeight - 1);
  std::uniform_int_distribution<int> opacity(32, 192);
  std::vector<Flake> flakes;
  for (int i = 0; i < flakeCount; ++i) {
    bool const small = i % 2 == 0;
    int const size = small ? 8 : 16;
    int const x = column(random);
    int const y = row(random);
    flakes.push_back({{x, y, x + size, y + size}, small, static_cast<std::uint8_t>(opacity(random))});
  }
  return flakes;
}

// Through a given table, or, with none, through the public drawImage.
void flakesIntoFrame(benchmark::State& state, const pixels::KernelTable* table) {
  Image frame(frameWidth, frameHeight, Bgrx32);
  fillRect(Colour{Rgb, {255, 255, 255, 0}}, nullptr, frame, Normal, {0, 0, frameWidth, frameHeight}, 255);
  Image smallFlake(8, 8, Bgra32);
  Image largeFlake(16, 16, GrayAlpha16);
  scribble(smallFlake, 3);
  scribble(largeFlake, 4);
  std::vector<Flake> const flakes = scatterFlakes();
  std::int64_t pixelsPerRound = 0;
  for (const Flake& flake : flakes) {
    pixelsPerRound += std::int64_t{std::min(flake.rect.right, frameWidth) - flake.rect.left} *
                      (std::min(flake.rect.bottom, frameHeight) - flake.rect.top);
  }
  for (auto _ : state) {
    for (const Flake& flake : flakes) {
      const Image& source = flake.small ? smallFlake : largeFlake;
      if (table) {
        pixels::drawImageWith(*table, {0, 0}, nullptr, source, frame, Add, flake.rect, flake.opacity);
      } else {
        drawImage({0, 0}, nullptr, source, frame, Add, flake.rect, flake.opacity);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixelsPerRound);
  // Seconds per sprite, shown as "per_sprite=…ns".
  state.counters["per_sprite"] =
      benchmark::Counter(flakeCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The demo's sprites drawn transformed, through the active table: settled
// once, drawn at 64 places inside an 800 x 600 frame, one part each, as the
// band renderer draws a sprite that lies within one band. Each is measured
// untransformed and flipped horizontally, vertically, turned a quarter,
// tinted, and stretched from a part three quarters its size (nearest and
// linear); the reporter below prints each one's time against the
// untransformed sprite of the same drawn size.
struct TransformedSprite {
  const char* name;
  PixelFormat format;
  int size;
  BlendMode mode;
  std::uint8_t opacity;
};

TransformedSprite const transformedSprites[] = {
    {"8x8 Bgra32 Add 96", Bgra32, 8, Add, 96},
    {"16x16 GrayAlpha16 Add 96", GrayAlpha16, 16, Add, 96},
    {"16x16 Bgra32 Add 96", Bgra32, 16, Add, 96},
    {"64x64 Bgra32 Normal 128", Bgra32, 64, Normal, 128},
    {"64x64 GrayAlpha16 Normal 128", GrayAlpha16, 64, Normal, 128},
};

struct TransformVariant {
  const char* name;
  pixels::Flip flip;
  pixels::QuarterTurns turns;
  bool tinted;
  bool scaled;
  pixels::Filter filter;
};

TransformVariant const transformVariants[] = {
    {"untransformed", pixels::Flip::Neither, pixels::QuarterTurns::Zero, false, false, pixels::Filter::Nearest},
    {"flipped horizontally", pixels::Flip::Horizontal, pixels::QuarterTurns::Zero, false, false,
     pixels::Filter::Nearest},
    {"flipped vertically", pixels::Flip::Vertical, pixels::QuarterTurns::Zero, false, false, pixels::Filter::Nearest},
    {"turned 90", pixels::Flip::Neither, pixels::QuarterTurns::Quarter, false, false, pixels::Filter::Nearest},
    {"tinted", pixels::Flip::Neither, pixels::QuarterTurns::Zero, true, false, pixels::Filter::Nearest},
    {"nearest scaled", pixels::Flip::Neither, pixels::QuarterTurns::Zero, false, true, pixels::Filter::Nearest},
    {"linear scaled", pixels::Flip::Neither, pixels::QuarterTurns::Zero, false, true, pixels::Filter::Linear},
};

void transformedIntoFrame(benchmark::State& state, const TransformedSprite& sprite, const TransformVariant& variant) {
  Image frame(frameWidth, frameHeight, Bgrx32);
  scribble(frame, 5);
  Image source(sprite.size, sprite.size, sprite.format);
  scribble(source, 6);
  int const partSize = variant.scaled ? std::max(1, sprite.size * 3 / 4) : sprite.size;
  std::vector<pixels::TransformedImage> operations;
  std::vector<Rect> places;
  for (int i = 0; i < 64; ++i) {
    int const left = (i * 37) % (frameWidth - sprite.size);
    int const top = (i * 53) % (frameHeight - sprite.size);
    pixels::TransformSettings settings;
    settings.picture = {source.lockPixelsConst(), source.getPitch(), source.getFormat(), source.getWidth(),
                        source.getHeight()};
    settings.part = {0, 0, partSize, partSize};
    settings.destination = {left, top, left + sprite.size, top + sprite.size};
    settings.flip = variant.flip;
    settings.turns = variant.turns;
    settings.filter = variant.filter;
    if (variant.tinted) settings.tint = pixels::Tint{250, 180, 90};
    settings.mode = sprite.mode;
    settings.opacity = sprite.opacity;
    operations.push_back(pixels::settleTransformedImage(pixels::activeKernelTable(), settings).operation);
    places.push_back(settings.destination);
  }
  std::uint8_t* rows = frame.lockPixels();
  for (auto _ : state) {
    for (std::size_t i = 0; i < operations.size(); ++i) {
      pixels::drawTransformedPart(operations[i], places[i], rows, frame.getPitch(), 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{64} * sprite.size * sprite.size);
}

std::string transformedName(const TransformedSprite& sprite, const TransformVariant& variant) {
  return std::string("transformed/") + sprite.name + "/" + variant.name;
}

// Google Benchmark's console output, then each transformed sprite's time per
// iteration over the same sprite untransformed: the ratios the transforms'
// goals are stated in (flips and turns 1.1, tint 1.25, nearest 1.5, linear
// 3), from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const TransformedSprite& sprite : transformedSprites) {
      auto const plain = times.find(transformedName(sprite, transformVariants[0]));
      if (plain == times.end()) continue;
      for (const TransformVariant& variant : transformVariants) {
        auto const found = times.find(transformedName(sprite, variant));
        if (found == times.end() || &variant == &transformVariants[0]) continue;
        if (!header) {
          GetOutputStream() << "\nTransformed sprites against the same sprite untransformed ("
                            << pixels::activeKernelTable().name << "):\n";
          header = true;
        }
        GetOutputStream() << "  " << sprite.name << " " << variant.name << ": " << found->second / plain->second
                          << "\n";
      }
    }
  }

 private:
  std::map<std::string, double> times;
};

// The vector tables built for this processor (see pixels/CMakeLists.txt)
// that it can run, then the narrow-only table.
std::vector<const pixels::KernelTable*> tablesThisProcessorRuns() {
  std::vector<const pixels::KernelTable*> tables;
#if defined(__x86_64__)
  tables.push_back(&pixels::sse2KernelTable());
  if (pixels::avx2Supported()) tables.push_back(&pixels::avx2KernelTable());
  if (pixels::avx512Supported()) tables.push_back(&pixels::avx512KernelTable());
#elif defined(__aarch64__)
  tables.push_back(&pixels::neonKernelTable());
#endif
  tables.push_back(&pixels::narrowKernelTable());
  return tables;
}

// Each case through every table in turn, so that the tables of one case run
// close together in time and meet the same load on a shared machine. The
// flakes come first: their counter must be in the CSV's header, which the
// first case writes.
void registerAll() {
  std::vector<const pixels::KernelTable*> const tables = tablesThisProcessorRuns();
  std::string const flakes = "scene flakes: 90000 sprites into an 800x600 frame/";
  for (const pixels::KernelTable* table : tables) {
    benchmark::RegisterBenchmark((flakes + table->name).c_str(),
                                 [=](benchmark::State& state) { flakesIntoFrame(state, table); });
  }
  benchmark::RegisterBenchmark((flakes + "drawImage").c_str(),
                               [](benchmark::State& state) { flakesIntoFrame(state, nullptr); });
  for (const Blit& blit : blits) {
    for (const pixels::KernelTable* table : tables) {
      std::string const name = std::string(blit.name) + "/" + table->name;
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { blitIntoBand(state, *table, blit); });
    }
  }
  for (int mode = 0; mode < blendModeCount; ++mode) {
    for (bool partial : {false, true}) {
      for (bool alpha : {false, true}) {
        for (const pixels::KernelTable* table : tables) {
          std::string const name = std::string("fill/") + modeNames[mode] + (partial ? "/partial" : "/opaque") +
                                   (alpha ? "/alpha/" : "/solid/") + table->name;
          benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            fillBand(state, *table, static_cast<BlendMode>(mode), partial, alpha);
          });
        }
      }
    }
  }
  for (const TransformedSprite& sprite : transformedSprites) {
    for (const TransformVariant& variant : transformVariants) {
      benchmark::RegisterBenchmark(
          transformedName(sprite, variant).c_str(),
          [&sprite, &variant](benchmark::State& state) { transformedIntoFrame(state, sprite, variant); });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
