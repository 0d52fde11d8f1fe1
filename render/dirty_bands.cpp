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
      bandDirty(bandCount, 0),
      reports(bandCount),
      tooManyReports(bandCount, 0) {
  dirtyList.reserve(bandCount);
  for (auto& kept : reports) kept.reserve(keptReports);
}

std::uint32_t DirtyBands::dirtyCellCount(std::uint32_t band) const {
  const std::uint64_t* const bits = bandWords(band);
  std::uint32_t count = 0;
  for (std::uint32_t w = 0; w < wordsPerBand; ++w) count += static_cast<std::uint32_t>(std::popcount(bits[w]));
  return count;
}

// Returns 0 when no cell is dirty, the same as when cell 0 is the first dirty one, so callers
// should ask isBandDirty or dirtyCellCount first.
std::uint32_t DirtyBands::firstDirtyCell(std::uint32_t band) const {
  const std::uint64_t* const bits = bandWords(band);
  for (std::uint32_t w = 0; w < wordsPerBand; ++w) {
    if (bits[w] != 0) return w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits[w]));
  }
  return 0;
}

std::uint32_t DirtyBands::lastDirtyCell(std::uint32_t band) const {
  const std::uint64_t* const bits = bandWords(band);
  // Counts w down from wordsPerBand to 0 without wrapping the unsigned index, so the highest word
  // is searched first.
  for (std::uint32_t w = wordsPerBand; w-- > 0;) {
    // 63 minus the leading zeros is the highest set bit: word 1 holding 0x5 has 61 leading zeros,
    // giving cell 64 + 2 = 66.
    if (bits[w] != 0) return w * 64 + 63 - static_cast<std::uint32_t>(std::countl_zero(bits[w]));
  }
  return 0;
}

void DirtyBands::clear() {
  // Only listed bands are reset, so the cost follows the dirty bands, not the whole screen; a band
  // marked dirty but left out of dirtyList would keep its bits.
  for (std::uint32_t const band : dirtyList) {
    std::uint64_t* const bits = &words[band * wordsPerBand];
    CellArea* const area = &cells[band * cellsPerBand];
    for (std::uint32_t w = 0; w < wordsPerBand; ++w) {
      // word &= word - 1 clears the lowest set bit, so only dirty cells have their area reset to
      // none.
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        area[w * 64 + static_cast<std::uint32_t>(std::countr_zero(word))] = none;
      }
      bits[w] = 0;
    }
    bandDirty[band] = 0;
    reports[band].clear();
    tooManyReports[band] = 0;
  }
  dirtyList.clear();
}

namespace {

// Joins the areas that overlap into their bounding box until none do; what
// is left, by ascending left edge. A join may grow a box into one already
// passed, so the sweep repeats until a pass joins nothing.
void joinOverlapping(std::vector<Rect>& areas) {
  auto const byLeft = [](const Rect& a, const Rect& b) { return a.left < b.left; };
  for (bool joined = true; joined;) {
    joined = false;
    std::sort(areas.begin(), areas.end(), byLeft);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      if (!hasArea(areas[i])) continue;
      // Boxes are sorted by left edge, so once one starts at or past box i's right edge, none
      // after it can overlap box i.
      for (std::size_t j = i + 1; j < areas.size() && areas[j].left < areas[i].right; ++j) {
        if (!hasArea(areas[j]) || !hasArea(overlap(areas[i], areas[j]))) continue;
        areas[i] = unionRect(areas[i], areas[j]);
        // An absorbed box is emptied instead of erased so the indices stay valid; the emptied
        // boxes are dropped after the pass.
        areas[j] = Rect{};
        joined = true;
      }
    }
    std::erase_if(areas, [](const Rect& r) { return !hasArea(r); });
  }
}

}  // namespace

std::int32_t DirtyBands::appendRuns(std::uint32_t band, std::vector<Rect>& runs) const {
  if (!isBandDirty(band)) return 0;
  std::size_t const first = runs.size();
  // With few enough reports the reported areas are used, joined where they overlap; otherwise runs
  // are built from the cells' areas.
  if (tooManyReports[band] == 0) {
    // Joins a copy so the method can stay const and the kept reports stay as reported.
    std::vector<Rect> joined(reports[band]);
    joinOverlapping(joined);
    runs.insert(runs.end(), joined.begin(), joined.end());
  } else {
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
        // Consecutive dirty cells extend one run, its rows widened to cover both; a gap closes the
        // run: cells 3, 4 and 6 give one run over cells 3–4 and another over cell 6.
        if (open && cell == previous + 1) {
          run.right = a.right;
          run.top = (std::min)(run.top, bandTop + a.top);
          run.bottom = (std::max)(run.bottom, bandTop + a.bottom);
        } else {
          if (open) runs.push_back(run);
          // Cell rows are relative to the band, so bandTop (band × bandRows) makes them screen
          // rows.
          run = {a.left, bandTop + a.top, a.right, bandTop + a.bottom};
          open = true;
        }
        previous = cell;
      }
    }
    if (open) runs.push_back(run);
  }
  std::int32_t widest = 0;
  // Measures only the runs appended here, from index first on, not any already in runs.
  for (std::size_t k = first; k < runs.size(); ++k) widest = (std::max)(widest, runs[k].right - runs[k].left);
  return widest;
}

}  // namespace zelvor
