// What changed in each band since the last frame. A band keeps the areas
// reported in it as they were, as long as they are few: its runs are then
// those areas, overlapping ones joined, and a frame draws and presents each
// run on its own, so small changes cost their own areas, however near or far
// apart. A band that takes more reports than it keeps falls back to its
// cells: it is cut into cells of cellWidth columns, each of which remembers
// the bounding box of what was reported inside it, and neighbouring dirty
// cells join into runs. Either way the cells say which columns hold a
// change, which a frame uses to skip the items that meet none.
//
// Used under the Screen's frame lock by whoever reports changes and by the
// render thread; read without a lock by the drawing threads while the render
// thread holds the frame lock and waits for them.
#pragma once

#include "pixels/rect.h"

#include <algorithm>
#include <array>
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
  // Writes the band's dirty cells, ascending, into `cells` while there is
  // room, and returns how many there are (more than the room when they do
  // not fit).
  template <std::size_t room>
  std::size_t dirtyCells(std::uint32_t band, std::array<std::uint32_t, room>& cells) const;
  std::uint32_t firstDirtyCell(std::uint32_t band) const;
  std::uint32_t lastDirtyCell(std::uint32_t band) const;
  std::uint32_t getCellsPerBand() const { return cellsPerBand; }

  // How many areas a band keeps as they were reported.
  static constexpr std::size_t keptReports = 128;

  // Appends the runs of the band to `runs`, by ascending left edge: the
  // reported areas, those that overlap joined into their bounding box, or
  // for a band that took too many, the smallest rectangle holding what was
  // reported in each stretch of neighbouring dirty cells. Runs do not
  // overlap; together they hold everything reported in the band. Returns
  // the widest run's width.
  std::int32_t appendRuns(std::uint32_t band, std::vector<Rect>& runs) const;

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
  // Per band: the areas reported, room for keptReports made beforehand so
  // that reporting never allocates; cleared, and left so until the band is
  // clean again, once it took more.
  std::vector<std::vector<Rect>> reports;
  std::vector<std::uint8_t> tooManyReports;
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
  if (tooManyReports[band] != 0) return;
  std::vector<Rect>& kept = reports[band];
  if (kept.size() < keptReports) {
    kept.push_back(part);
  } else {
    kept.clear();
    tooManyReports[band] = 1;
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

template <std::size_t room>
std::size_t DirtyBands::dirtyCells(std::uint32_t band, std::array<std::uint32_t, room>& cells) const {
  const std::uint64_t* const bits = bandWords(band);
  std::size_t count = 0;
  for (std::uint32_t w = 0; w < wordsPerBand; ++w) {
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      if (count < room) cells[count] = w * 64 + static_cast<std::uint32_t>(std::countr_zero(word));
      ++count;
    }
  }
  return count;
}

}  // namespace zelvor
