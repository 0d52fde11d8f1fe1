// Dirty cells of the bands; see dirty_bands.h.
#include "render/dirty_bands.h"

#include <algorithm>

namespace zelvor {

DirtyBands::DirtyBands(std::int32_t width, std::int32_t height, std::uint32_t bandRows)
    : width(width),
      bandRows(bandRows),
      bandCount((static_cast<std::uint32_t>(height) + bandRows - 1) / bandRows),
      cellsPerBand((static_cast<std::uint32_t>(width) + cellWidth - 1) / cellWidth),
      wordsPerBand((cellsPerBand + 63) / 64),
      words(std::size_t{bandCount} * wordsPerBand, 0),
      cells(std::size_t{bandCount} * cellsPerBand),
      bandDirty(bandCount, 0) {
  dirtyList.reserve(bandCount);
}

void DirtyBands::add(std::uint32_t band, const Rect& part) {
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
    std::uint64_t& word = bits[cell / 64];
    std::uint64_t const bit = std::uint64_t{1} << (cell % 64);
    CellArea& a = area[cell];
    if ((word & bit) == 0) {
      word |= bit;
      a = {left, right, top, bottom};
    } else {
      a = {(std::min)(a.left, left), (std::max)(a.right, right), (std::min)(a.top, top), (std::max)(a.bottom, bottom)};
    }
  }
  if (bandDirty[band] == 0) {
    bandDirty[band] = 1;
    dirtyList.push_back(band);
  }
}

bool DirtyBands::touchesCells(std::uint32_t band, std::uint32_t first, std::uint32_t last) const {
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

void DirtyBands::clear() {
  for (std::uint32_t const band : dirtyList) {
    std::fill_n(&words[band * wordsPerBand], wordsPerBand, std::uint64_t{0});
    bandDirty[band] = 0;
  }
  dirtyList.clear();
}

}  // namespace zelvor
