// What changed in each band since the last frame, kept per cell: a band is
// cut into cells of cellWidth columns, and each cell remembers the bounding
// box of what was reported inside it. Neighbouring dirty cells join into
// runs, and a frame draws and presents each run on its own, so two small
// changes far apart in one band cost their own areas, not the whole stretch
// between them (as one rectangle per band would).
//
// Used under the Screen's frame lock by whoever reports changes and by the
// render thread; read without a lock by the drawing threads while the render
// thread holds the frame lock and waits for them.
#pragma once

#include "pixels/rect.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace zelvor {

class DirtyBands {
 public:
  // Columns per cell. Narrower cells follow small changes more closely but
  // cut a band into more runs, each a drawing call per sprite it meets and a
  // copy to the window of its own.
  static constexpr std::int32_t cellWidth = 32;

  // bandRows rows per band (the last band may be shorter), width columns;
  // both at least 1 and at most 65535 (cells keep 16-bit coordinates).
  DirtyBands(std::int32_t width, std::int32_t height, std::uint32_t bandRows);

  std::uint32_t getBandCount() const { return bandCount; }

  // Adds part, which lies inside band `band` and has area (screen
  // coordinates).
  void add(std::uint32_t band, const Rect& part);
  // The band that holds screen row y (on the screen).
  std::uint32_t bandOf(std::int32_t y) const {
    return bandShift >= 0 ? static_cast<std::uint32_t>(y) >> bandShift : static_cast<std::uint32_t>(y) / bandRows;
  }

  bool isBandDirty(std::uint32_t band) const { return bandDirty[band] != 0; }
  // The cells that hold columns left and right - 1 of a stretch on the
  // screen.
  static std::uint16_t cellOf(std::int32_t column) { return static_cast<std::uint16_t>(column / cellWidth); }
  // Whether one of the band's cells firstCell to lastCell is dirty.
  bool touchesCells(std::uint32_t band, std::uint32_t first, std::uint32_t last) const;
  // How many cells of the band are dirty, and the first and the last of a
  // dirty band.
  std::uint32_t dirtyCellCount(std::uint32_t band) const;
  std::uint32_t firstDirtyCell(std::uint32_t band) const;
  std::uint32_t lastDirtyCell(std::uint32_t band) const;
  std::uint32_t getCellsPerBand() const { return cellsPerBand; }

  // Calls visit(rect) for every run of the band, left to right: the smallest
  // rectangle holding what was reported in a stretch of neighbouring dirty
  // cells. Runs do not overlap; together they hold everything reported in the
  // band.
  template <class Visitor>
  void forEachRun(std::uint32_t band, Visitor&& visit) const;

  // The dirty bands, in ascending order once sortDirtyBands has run.
  const std::vector<std::uint32_t>& getDirtyBands() const { return dirtyList; }
  void sortDirtyBands() { std::sort(dirtyList.begin(), dirtyList.end()); }

  // Forgets everything reported.
  void clear();

 private:
  // A cell's dirty part: columns [left, right) of the screen, rows
  // [top, bottom) of its band. A clean cell holds `none`, which any area
  // added replaces, so that adding is the same four comparisons whether the
  // cell was dirty or not.
  struct CellArea {
    std::uint16_t left, right, top, bottom;
  };
  static constexpr CellArea none{0xFFFF, 0, 0xFFFF, 0};

  std::uint64_t const* bandWords(std::uint32_t band) const { return &words[band * wordsPerBand]; }

  std::int32_t width;
  std::uint32_t bandRows;
  // log2 of bandRows, or -1 when it is not a power of two (a division then
  // finds the band).
  std::int32_t bandShift;
  std::uint32_t bandCount;
  std::uint32_t cellsPerBand;
  std::uint32_t wordsPerBand;
  std::vector<std::uint64_t> words;      // one bit per cell, band after band
  std::vector<CellArea> cells;           // band after band
  std::vector<std::uint8_t> bandDirty;   // per band: any bit set
  std::vector<std::uint32_t> dirtyList;  // the bands to clean, each once
};

// Inline: every change of a sprite comes here.
inline void DirtyBands::add(std::uint32_t band, const Rect& part) {
  std::int32_t const bandTop = static_cast<std::int32_t>(band * bandRows);
  auto const top = static_cast<std::uint16_t>(part.top - bandTop);
  auto const bottom = static_cast<std::uint16_t>(part.bottom - bandTop);
  auto const first = static_cast<std::uint32_t>(part.left) / cellWidth;
  auto const last = static_cast<std::uint32_t>(part.right - 1) / cellWidth;
  std::uint64_t* const bits = &words[band * wordsPerBand];
  CellArea* const area = &cells[band * cellsPerBand];
  for (std::uint32_t cell = first; cell <= last; ++cell) {
    auto const cellLeft = static_cast<std::int32_t>(cell) * cellWidth;
    auto const left = static_cast<std::uint16_t>((std::max)(part.left, cellLeft));
    auto const right = static_cast<std::uint16_t>((std::min)(part.right, cellLeft + cellWidth));
    bits[cell / 64] |= std::uint64_t{1} << (cell % 64);
    CellArea& a = area[cell];
    a = {(std::min)(a.left, left), (std::max)(a.right, right), (std::min)(a.top, top), (std::max)(a.bottom, bottom)};
  }
  if (bandDirty[band] == 0) {
    bandDirty[band] = 1;
    dirtyList.push_back(band);
  }
}

// Inline: a frame asks it of every item of a dirty band.
inline bool DirtyBands::touchesCells(std::uint32_t band, std::uint32_t first, std::uint32_t last) const {
  const std::uint64_t* const bits = bandWords(band);
  std::uint32_t const firstWord = first / 64;
  std::uint32_t const lastWord = last / 64;
  // The bits of [first, last] in each word they span.
  std::uint64_t const low = ~std::uint64_t{0} << (first % 64);
  std::uint64_t const high = ~std::uint64_t{0} >> (63 - last % 64);
  if (firstWord == lastWord) return (bits[firstWord] & low & high) != 0;
  if ((bits[firstWord] & low) != 0 || (bits[lastWord] & high) != 0) return true;
  for (std::uint32_t w = firstWord + 1; w < lastWord; ++w) {
    if (bits[w] != 0) return true;
  }
  return false;
}

template <class Visitor>
void DirtyBands::forEachRun(std::uint32_t band, Visitor&& visit) const {
  if (!isBandDirty(band)) return;
  std::int32_t const bandTop = static_cast<std::int32_t>(band * bandRows);
  const std::uint64_t* const bits = bandWords(band);
  const CellArea* const area = &cells[band * cellsPerBand];
  bool open = false;
  Rect run{};
  std::uint32_t previous = 0;
  for (std::uint32_t w = 0; w < wordsPerBand; ++w) {
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      std::uint32_t const cell = w * 64 + static_cast<std::uint32_t>(std::countr_zero(word));
      const CellArea& a = area[cell];
      if (open && cell == previous + 1) {
        run.right = a.right;
        run.top = (std::min)(run.top, bandTop + a.top);
        run.bottom = (std::max)(run.bottom, bandTop + a.bottom);
      } else {
        if (open) visit(run);
        run = {a.left, bandTop + a.top, a.right, bandTop + a.bottom};
        open = true;
      }
      previous = cell;
    }
  }
  if (open) visit(run);
}

}  // namespace zelvor
