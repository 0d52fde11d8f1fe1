/*
 * Builds on the platform-specific handle and thread listings: leak checks by set difference, and
 * waits that poll a condition once a millisecond until it holds or a deadline passes.
 */
#include "tests/support/process_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>

namespace zelvor::testing {

namespace {

template <typename Done>
bool waitUntil(Done done, std::chrono::seconds limit) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

void warmUpThreadState() {
  { SCOPED_TRACE("warm-up"); }
  try {
    // Throwing and catching an int is enough to run the run-time's first-throw setup on this
    // thread.
    throw 0;
  } catch (int) {
  }
}

std::set<std::intptr_t> handlesOpenedSince(const std::set<std::intptr_t>& before) {
  std::set<std::intptr_t> opened;
  // Both sets are sorted, as set_difference requires, and only handles absent from before are
  // kept.
  std::ranges::set_difference(openHandles(), before, std::inserter(opened, opened.end()));
  return opened;
}

bool waitUntilThreadGone(std::uint64_t thread, std::chrono::seconds limit) {
  return waitUntil([&] { return !threadListed(thread); }, limit);
}

bool waitForThreadCount(int expected, std::chrono::seconds limit) {
  return waitUntil([&] { return threadCount() == expected; }, limit);
}

}  // namespace zelvor::testing
