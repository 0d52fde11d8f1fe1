// How the seventy kernels come to be: one fill kernel template and one image
// kernel template over ⟨path, mode, opacity class, colour class or format⟩
// (and, for images, the row width it is fitted to, if any), instantiated for
// every case into a KernelTable; the transform and sample
// kernels of transformed pictures are the image kernel's rows over a source
// read right to left, gathered at sample offsets, or weighed into a buffer by
// the linear fetch (transform_fetch.h), tinted or not (pixel_sources.h). A path
// supplies the row (NarrowRow alone, or a wide row that adds vector steps);
// every case decision happens here, at compile time or once per call, never per
// pixel. Included only by the files that build a table.
#pragma once

#include "pixels/blend_modes.h"
#include "pixels/kernel_tables.h"
#include "pixels/narrow_row.h"
#include "pixels/pixel_sources.h"
#include "pixels/row_walk.h"
#include "pixels/transform_fetch.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zelvor::pixels {
namespace {  // per table file, as in blend_modes.h

// The path that has no wide step: every pixel is done by NarrowRow.
struct NarrowPath {
  template <class Mode, class Source, WeightRule rule>
  using Row = NarrowRow<Mode, Source, rule>;
};

template <class Path, class Mode, bool partial, bool withAlpha>
void fillKernel(const DestinationArea& area, const FillColour& colour) {
  // Every fill has one weight per call; only the opaque colour without alpha
  // skips the weighing altogether.
  constexpr WeightRule rule = partial || withAlpha ? WeightRule::Uniform : WeightRule::Opaque;
  std::uint32_t w = 256;
  if constexpr (partial && withAlpha) {
    w = (colour.opacityWeight * colour.alpha) >> 8;
  } else if constexpr (partial) {
    w = colour.opacityWeight;
  } else if constexpr (withAlpha) {
    w = scale256(colour.alpha);
  }
  typename Path::template Row<Mode, SolidColour, rule> const row(SolidColour{colour.value}, w);
  walkRows(area.first, area.pitch, nullptr, 0, area.width, area.height, row);
}

// A source drawn: its pixels' weight comes from their alpha where the format
// has one, from the opacity alone where it has none.
// Rows of the area's width, or of the given width where one is given.
template <class Path, class Mode, bool partial, class Source, class Width = std::int32_t>
void drawSource(const DestinationArea& area, SourceRows rows, std::uint32_t opacityWeight, const Source& source,
                Width width) {
  constexpr WeightRule rule = Source::hasAlpha ? (partial ? WeightRule::OpacityAlpha : WeightRule::Alpha)
                                               : (partial ? WeightRule::Uniform : WeightRule::Opaque);
  typename Path::template Row<Mode, Source, rule> const row(source, opacityWeight);
  walkRows(area.first, area.pitch, rows.first, rows.pitch, width, area.height, row);
}

template <class Path, class Mode, bool partial, class Source>
void drawSource(const DestinationArea& area, SourceRows rows, std::uint32_t opacityWeight, const Source& source) {
  drawSource<Path, Mode, partial>(area, rows, opacityWeight, source, area.width);
}

// A source drawn tinted or as it is.
template <class Path, class Mode, bool partial, bool tinted, class Source>
void drawMaybeTinted(const DestinationArea& area, SourceRows rows, std::uint32_t opacityWeight, std::uint32_t tint,
                     const Source& source) {
  if constexpr (tinted) {
    drawSource<Path, Mode, partial>(area, rows, opacityWeight, Tinted<Source>(source, tint));
  } else {
    drawSource<Path, Mode, partial>(area, rows, opacityWeight, source);
  }
}

// An image kernel for rows of any width (rowWidth 0), or only for rows of
// exactly rowWidth pixels, whose steps are laid out when it is built.
template <class Path, class Mode, bool partial, PixelFormat format, std::int32_t rowWidth>
void imageKernel(const DestinationArea& area, SourceRows source, std::uint32_t opacityWeight) {
  if constexpr (rowWidth == 0) {
    drawSource<Path, Mode, partial>(area, source, opacityWeight, FormatSource<format>{});
  } else {
    drawSource<Path, Mode, partial>(area, source, opacityWeight, FormatSource<format>{}, RowWidth<rowWidth>{});
  }
}

template <class Path, class Mode, bool partial, PixelFormat format, bool mirrored, bool tinted>
void transformKernel(const DestinationArea& area, SourceRows source, std::uint32_t opacityWeight, std::uint32_t tint) {
  using Oriented = std::conditional_t<mirrored, Mirrored<FormatSource<format>>, FormatSource<format>>;
  drawMaybeTinted<Path, Mode, partial, tinted>(area, source, opacityWeight, tint, Oriented{});
}

// Whether a row offers a step of the given width: every row the pixel step
// (1), a wide row each power of two from one block up to its widest step.
template <class Row, std::int32_t pixels>
constexpr bool hasStep() {
  if constexpr (pixels == 1) {
    return true;
  } else if constexpr (Row::wide) {
    return pixels >= blockPixels && pixels <= Row::widestStep && (pixels & (pixels - 1)) == 0;
  } else {
    return false;
  }
}

// Packs three channels per pixel (the fourth byte holds a marker that must not
// leak into them), 16 pixels at a time, and runs them through the row's step
// of the given width.
template <std::int32_t pixels, class Row>
void runChannels(const Row& row, const std::uint8_t* d, const std::uint8_t* c, std::uint8_t* out, std::size_t count) {
  constexpr std::int32_t chunkPixels = channelRuleStep / 3;
  static_assert(chunkPixels % pixels == 0);
  for (std::size_t i = 0; i + channelRuleStep <= count; i += channelRuleStep) {
    std::uint8_t destination[4 * chunkPixels];
    std::uint8_t colours[4 * chunkPixels];
    for (std::int32_t p = 0; p < chunkPixels; ++p) {
      for (std::int32_t k = 0; k < 3; ++k) {
        destination[4 * p + k] = d[i + 3 * p + k];
        colours[4 * p + k] = c[i + 3 * p + k];
      }
      destination[4 * p + 3] = 0xA5;
      colours[4 * p + 3] = 0x5A;
    }
    for (std::int32_t p = 0; p < chunkPixels; p += pixels) {
      if constexpr (pixels == 1) {
        row.pixel(destination + 4 * p, colours + 4 * p);
      } else {
        row.template step<pixels>(destination + 4 * p, colours + 4 * p);
      }
    }
    for (std::int32_t p = 0; p < chunkPixels; ++p) {
      for (std::int32_t k = 0; k < 3; ++k) out[i + 3 * p + k] = destination[4 * p + k];
    }
  }
}

template <class Row>
bool runChannelsWith(const Row& row, const std::uint8_t* d, const std::uint8_t* c, std::uint8_t* out, std::size_t count,
                     std::int32_t stepPixels) {
  bool ran = false;
  auto const tryStep = [&]<std::int32_t pixels>(std::integral_constant<std::int32_t, pixels>) {
    if constexpr (hasStep<Row, pixels>()) {
      if (stepPixels == pixels) {
        runChannels<pixels>(row, d, c, out, count);
        ran = true;
      }
    }
  };
  tryStep(std::integral_constant<std::int32_t, 1>{});
  tryStep(std::integral_constant<std::int32_t, 4>{});
  tryStep(std::integral_constant<std::int32_t, 8>{});
  tryStep(std::integral_constant<std::int32_t, 16>{});
  return ran;
}

template <class Path, class Mode>
bool channelRule(const std::uint8_t* d, const std::uint8_t* c, std::uint32_t weight, std::uint8_t* out,
                 std::size_t count, std::int32_t stepPixels) {
  using Source = FormatSource<Bgrx32>;
  if (weight == 256) {
    return runChannelsWith(typename Path::template Row<Mode, Source, WeightRule::Opaque>(Source{}, weight), d, c, out,
                           count, stepPixels);
  }
  return runChannelsWith(typename Path::template Row<Mode, Source, WeightRule::Uniform>(Source{}, weight), d, c, out,
                         count, stepPixels);
}

template <class Path, class Mode, std::size_t widthClass, std::size_t... format>
constexpr void addImageKernels(KernelTable& table, std::index_sequence<format...>) {
  constexpr std::int32_t width = fittedRowWidths[widthClass];
  ((table.image[widthClass][Mode::mode][0][format] =
        &imageKernel<Path, Mode, false, static_cast<PixelFormat>(format), width>),
   ...);
  ((table.image[widthClass][Mode::mode][1][format] =
        &imageKernel<Path, Mode, true, static_cast<PixelFormat>(format), width>),
   ...);
}

template <class Path, class Mode, std::size_t... widthClass>
constexpr void addImageKernelsOfEveryWidth(KernelTable& table, std::index_sequence<widthClass...>) {
  (addImageKernels<Path, Mode, widthClass>(table, std::make_index_sequence<pixelFormatCount>{}), ...);
}

// Nearest samples: each row walks the grid's column offsets as the pixels of
// a row, gathering from its own row of the picture; no buffer.
template <class Path, class Mode, bool partial, PixelFormat format, bool tinted>
void nearestKernel(const DestinationArea& area, const FetchGrid& grid, std::uint32_t opacityWeight,
                   std::uint32_t tint) {
  SourceRows const offsets{reinterpret_cast<const std::uint8_t*>(grid.columns), 0};
  for (std::int32_t y = 0; y < area.height; ++y) {
    drawMaybeTinted<Path, Mode, partial, tinted>({area.first + y * area.pitch, area.pitch, area.width, 1}, offsets,
                                                 opacityWeight, tint,
                                                 Gathered<FormatSource<format>>{grid.base + grid.rows[y]});
  }
}

// Linear samples: weighed into a buffer first, then drawn from it as the
// pixels of a format with alpha (Bgra32) or without (Bgrx32), which weigh
// exactly as the picture's own format would.
template <class Path, class Mode, bool partial, PixelFormat format, bool tinted>
void linearKernel(const DestinationArea& area, const FetchGrid& grid, std::uint32_t opacityWeight, std::uint32_t tint) {
  alignas(64) std::uint8_t buffer[4 * sampleGridPixels];
  fetchLinear(Path{}, FormatSource<format>{}, grid, buffer);
  using Buffered = FormatSource<FormatSource<format>::hasAlpha ? Bgra32 : Bgrx32>;
  drawMaybeTinted<Path, Mode, partial, tinted>(area, {buffer, std::ptrdiff_t{4} * area.width}, opacityWeight, tint,
                                               Buffered{});
}

template <class Path, class Mode, bool partial, bool tinted, std::size_t... format>
constexpr void addSampleKernels(KernelTable& table, std::index_sequence<format...>) {
  ((table.sampled[0][Mode::mode][partial][format][tinted] =
        &nearestKernel<Path, Mode, partial, static_cast<PixelFormat>(format), tinted>),
   ...);
  ((table.sampled[1][Mode::mode][partial][format][tinted] =
        &linearKernel<Path, Mode, partial, static_cast<PixelFormat>(format), tinted>),
   ...);
}

template <class Path, class Mode, bool partial, bool mirrored, bool tinted, std::size_t... format>
constexpr void addTransformKernels(KernelTable& table, std::index_sequence<format...>) {
  ((table.transformed[Mode::mode][partial][format][mirrored][tinted] =
        &transformKernel<Path, Mode, partial, static_cast<PixelFormat>(format), mirrored, tinted>),
   ...);
}

template <class Path, class Mode, bool partial>
constexpr void addTransformKernels(KernelTable& table) {
  constexpr auto formats = std::make_index_sequence<pixelFormatCount>{};
  addTransformKernels<Path, Mode, partial, false, false>(table, formats);
  addTransformKernels<Path, Mode, partial, false, true>(table, formats);
  addTransformKernels<Path, Mode, partial, true, false>(table, formats);
  addTransformKernels<Path, Mode, partial, true, true>(table, formats);
  addSampleKernels<Path, Mode, partial, false>(table, formats);
  addSampleKernels<Path, Mode, partial, true>(table, formats);
}

template <class Path, class Mode>
constexpr void addModeKernels(KernelTable& table) {
  table.fill[Mode::mode][0][0] = &fillKernel<Path, Mode, false, false>;
  table.fill[Mode::mode][0][1] = &fillKernel<Path, Mode, false, true>;
  table.fill[Mode::mode][1][0] = &fillKernel<Path, Mode, true, false>;
  table.fill[Mode::mode][1][1] = &fillKernel<Path, Mode, true, true>;
  addImageKernelsOfEveryWidth<Path, Mode>(table, std::make_index_sequence<rowWidthClassCount>{});
  addTransformKernels<Path, Mode, false>(table);
  addTransformKernels<Path, Mode, true>(table);
  table.channels[Mode::mode] = &channelRule<Path, Mode>;
}

template <class Path, std::size_t... mode>
constexpr KernelTable makeKernelTable(const char* name, std::index_sequence<mode...>) {
  static_assert(((std::tuple_element_t<mode, BlendModes>::mode == static_cast<BlendMode>(mode)) && ...),
                "BlendModes must list the modes in the order of their values");
  KernelTable table{.name = name, .fill = {}, .image = {}, .channels = {}, .transformed = {}, .sampled = {}};
  (addModeKernels<Path, std::tuple_element_t<mode, BlendModes>>(table), ...);
  return table;
}

template <class Path>
constexpr KernelTable makeKernelTable(const char* name) {
  return makeKernelTable<Path>(name, std::make_index_sequence<std::tuple_size_v<BlendModes>>{});
}

}  // namespace
}  // namespace zelvor::pixels
