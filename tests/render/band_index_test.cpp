// BandIndex: every band walks its live entries in drawing order, whatever
// mix of insertions and erasures came before, and stays within a bound of
// what it holds.
#include "render/band_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace zelvor {
namespace {

std::vector<std::uint32_t> walk(BandIndex& index, std::uint32_t band) {
  index.prepare(band);
  std::vector<std::uint32_t> slots;
  index.forEach(band, [&](const IndexEntry& entry) { slots.push_back(entry.slot); });
  return slots;
}

TEST(BandIndexTest, WalksByPriorityThenSequence) {
  BandIndex index(2, 8);
  index.insert(0, {5, 1, 50, 0, 0});
  index.insert(0, {2, 1, 20, 0, 0});
  index.insert(0, {9, -4, 90, 0, 0});
  index.insert(0, {1, 3, 10, 0, 0});
  index.insert(1, {3, 0, 30, 0, 0});
  EXPECT_EQ(walk(index, 0), (std::vector<std::uint32_t>{90, 20, 50, 10}));
  EXPECT_EQ(walk(index, 1), (std::vector<std::uint32_t>{30}));
  index.erase(0, {2, 1, 20, 0, 0});
  EXPECT_EQ(walk(index, 0), (std::vector<std::uint32_t>{90, 50, 10}));
  EXPECT_EQ(index.size(0), 3u);
}

// Random insertions and erasures against a plain ordered map: at every step
// each band walks exactly what the map holds, in its order, and a band
// never holds more than a bound over its live entries.
TEST(BandIndexTest, MixedChangesWalkAsAnOrderedModel) {
  constexpr std::uint32_t bands = 3;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    BandIndex index(bands, 12);
    using Key = std::tuple<std::int32_t, std::uint64_t>;
    std::map<Key, IndexEntry> model[bands];
    std::uint64_t sequence = 0;
    for (int step = 0; step < 3000; ++step) {
      std::uint32_t const band = random() % bands;
      auto& m = model[band];
      if (m.empty() || random() % 5 < 3) {
        // Priorities from a few values, so that ties are common.
        std::int32_t const priority = static_cast<std::int32_t>(random() % 5) - 2;
        auto const firstCell = static_cast<std::uint16_t>(random() % 12);
        auto const lastCell = static_cast<std::uint16_t>(std::min<std::uint32_t>(11, firstCell + random() % 6));
        IndexEntry const entry{sequence, priority, static_cast<std::uint32_t>(sequence % 1000), firstCell, lastCell};
        index.insert(band, entry);
        m[{priority, sequence}] = entry;
        ++sequence;
      } else {
        auto it = m.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(random() % m.size()));
        index.erase(band, it->second);
        m.erase(it);
      }
      if (step % 7 == 0 || step > 2990) {
        for (std::uint32_t b = 0; b < bands; ++b) {
          std::vector<std::uint32_t> expected;
          for (const auto& [key, entry] : model[b]) expected.push_back(entry.slot);
          ASSERT_EQ(walk(index, b), expected) << "band " << b << " at step " << step;
          // Any one or two cells walk, once each, the entries that reach
          // them.
          using Cells = std::vector<std::uint32_t>;
          for (const Cells& cells : {Cells{0}, Cells{3, 4}, Cells{2, 9}, Cells{11}, Cells{1, 2, 3, 7, 8, 11}}) {
            std::vector<std::uint32_t> reaching;
            for (const auto& [key, entry] : model[b]) {
              if (std::any_of(cells.begin(), cells.end(),
                              [&](std::uint32_t cell) { return entry.firstCell <= cell && cell <= entry.lastCell; })) {
                reaching.push_back(entry.slot);
              }
            }
            std::vector<std::uint32_t> walked;
            index.forEachInCells(b, cells, [&](const IndexEntry& e) { walked.push_back(e.slot); });
            ASSERT_EQ(walked, reaching) << "band " << b << ", " << cells.size() << " cells from " << cells.front()
                                        << " at step " << step;
          }
          ASSERT_EQ(index.size(b), model[b].size());
          ASSERT_LE(index.stored(b), model[b].size() + model[b].size() / 8 + 33);
        }
      }
    }
  }
}

// An entry that leaves a band and comes back under the same key (a sprite
// that moved out and in again) is walked once.
TEST(BandIndexTest, AnEntryThatLeavesAndComesBackIsWalkedOnce) {
  BandIndex index(1, 4);
  for (std::uint64_t s = 0; s < 200; ++s) index.insert(0, {s, 0, static_cast<std::uint32_t>(s), 1, 1});
  for (int round = 0; round < 50; ++round) {
    index.erase(0, {100, 0, 100, 1, 1});
    index.insert(0, {100, 0, 100, 1, 1});
  }
  std::vector<std::uint32_t> const slots = walk(index, 0);
  ASSERT_EQ(slots.size(), 200u);
  for (std::uint32_t s = 0; s < 200; ++s) EXPECT_EQ(slots[s], s);
}

}  // namespace
}  // namespace zelvor
