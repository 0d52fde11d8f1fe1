// The scene's random generator: the C run-time's sequence, one state per
// thread.
#include "app/crt_rand.h"

#include "app_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> firstDraws(int count) {
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(crtRand());
  return draws;
}

TEST(CrtRand, UnseededThreadDrawsTheRunTimeSequence) {
  // The run-time's sequence for the state 1, which every thread starts from.
  std::vector<int> const expected{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  app_test::onFreshThread([&] { EXPECT_EQ(firstDraws(10), expected); });
}

TEST(CrtRand, EveryThreadHasItsOwnState) {
  std::vector<int> first;
  std::vector<int> second;
  app_test::onFreshThread([&] {
    first = firstDraws(5);
    // Draws on another thread meanwhile do not move this thread's state.
    app_test::onFreshThread([&] { second = firstDraws(5); });
    first.push_back(crtRand());
  });
  EXPECT_EQ(second, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
}

// Every 15-bit value comes up, none beyond, and the sequence from state 1
// completes the set at one fixed draw: a fingerprint of the first 350,298
// draws that any change in the state arithmetic or the bits taken moves.
TEST(CrtRand, EveryFifteenBitValueComesUpAndNoOther) {
  app_test::onFreshThread([] {
    std::vector<bool> seen(32768, false);
    int missing = 32768;
    int draws = 0;
    int outOfRange = 0;
    while (missing > 0 && draws < 1000000) {
      int const draw = crtRand();
      ++draws;
      if (draw < 0 || draw > 32767) {
        ++outOfRange;
        continue;
      }
      if (!seen[static_cast<std::size_t>(draw)]) {
        seen[static_cast<std::size_t>(draw)] = true;
        --missing;
      }
    }
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(draws, 350298);
  });
}

}  // namespace
