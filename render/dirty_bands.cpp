// Dirty cells of the bands; see dirty_bands.h.
#include "render/dirty_bands.h"

#include <algorithm>
#include <bit>

namespace zelvor {

DirtyBands::DirtyBands(std::int32_t width, std::int32_t height, std::uint32_t bandRows)
    : width(width),
      bandRows(bandRows),
      bandShift(std::has_single_bit(bandRows) ? std::countr_zero(bandRows) : -1),
      bandCount((static_cast<std::uint32_t>(height) + bandRows - 1) / bandRows),
      cellsPerBand((static_cast<std::uint32_t>(width) + cellWidth - 1) / cellWidth),
      wordsPerBand((cellsPerBand + 63) / 64),
      words(std::size_t{bandCount} * wordsPerBand, 0),
      cells(std::size_t{bandCount} * cellsPerBand, none),
      bandDirty(bandCount, 0) {
  dirtyList.reserve(bandCount);
}

std::uint32_t DirtyBands::dirtyCellCount(std::uint32_t band) const {
  const std::uint64_t* const bits = bandWords(band);
  std::uint32_t count = 0;
  for (std::uint32_t w = 0; w < wordsPerBand; ++w) count += static_cast<std::uint32_t>(std::popcount(bits[w]));
  return count;
}

std::uint32_t DirtyBands::firstDirtyCell(std::uint32_t band) const {
  const std::uint64_t* const bits = bandWords(band);
  for (std::uint32_t w = 0; w < wordsPerBand; ++w) {
    if (bits[w] != 0) return w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits[w]));
  }
  return 0;
}

std::uint32_t DirtyBands::lastDirtyCell(std::uint32_t band) const {
  const std::uint64_t* const bits = bandWords(band);
  for (std::uint32_t w = wordsPerBand; w-- > 0;) {
    if (bits[w] != 0) return w * 64 + 63 - static_cast<std::uint32_t>(std::countl_zero(bits[w]));
  }
  return 0;
}

void DirtyBands::clear() {
  for (std::uint32_t const band : dirtyList) {
    std::uint64_t* const bits = &words[band * wordsPerBand];
    CellArea* const area = &cells[band * cellsPerBand];
    for (std::uint32_t w = 0; w < wordsPerBand; ++w) {
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        area[w * 64 + static_cast<std::uint32_t>(std::countr_zero(word))] = none;
      }
      bits[w] = 0;
    }
    bandDirty[band] = 0;
  }
  dirtyList.clear();
}

}  // namespace zelvor
