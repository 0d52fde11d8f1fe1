// Event and ThreadNotifier on their own: manual-reset state, timed and
// unlimited waits, the lowest-position rule of waitAny (the interrupt wins
// over the start event), and the notifier's sleep and wait.
#include "runtime/event.h"
#include "platform/win32.h"
#include "runtime/exception.h"
#include "runtime/thread_notifier.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace zelvor::win32;

namespace {

using Clock = std::chrono::steady_clock;
using zelvor::Event;
using zelvor::InterruptedException;
using zelvor::ThreadNotifier;
using zelvor::Win32Exception;

// wait(0) polls without blocking. Once set, the event stays signalled through any number of waits
// until reset, and an INFINITE wait returns at once.
TEST(Event, ManualResetState) {
  Event event;
  EXPECT_FALSE(event.wait(0));
  event.set();
  EXPECT_TRUE(event.wait(0));
  EXPECT_TRUE(event.wait(0)) << "a manual-reset event stays signalled";
  EXPECT_TRUE(event.wait(INFINITE));
  event.reset();
  EXPECT_FALSE(event.wait(0));
}

TEST(Event, TimedWaitReturnsFalseNotBeforeTheTime) {
  Event event;
  auto const start = Clock::now();
  // An unset event times out with false after at least 15 ms. The five-second bound only catches a
  // hang.
  EXPECT_FALSE(event.wait(15));
  auto const elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(15));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(Event, UnlimitedWaitEndsWhenAnotherThreadSets) {
  Event event;
  std::thread setter([&] { event.set(); });
  EXPECT_TRUE(event.wait(INFINITE));
  setter.join();
}

TEST(EventWaitAny, LowestSignalledPosition) {
  struct Case {
    std::vector<int> signalled;
    std::int32_t expected;
  };
  // waitAny returns the position of the lowest signalled event in the range, so {2, 0} gives 0 and
  // {1, 2} gives 1.
  Case const cases[] = {{{0}, 0}, {{2}, 2}, {{1, 2}, 1}, {{2, 0}, 0}, {{0, 1, 2}, 0}};
  for (Case const& c : cases) {
    std::vector<std::shared_ptr<Event>> events;
    for (int i = 0; i < 3; ++i) events.push_back(std::make_shared<Event>());
    for (int index : c.signalled) events[index]->set();
    EXPECT_EQ(Event::waitAny(events.begin(), events.end()), c.expected);
    // Manual reset: nothing was consumed.
    for (int index : c.signalled) EXPECT_TRUE(events[index]->wait(0));
  }
}

// With the interrupt placed first, it is chosen even when the start event is set as well.
TEST(EventWaitAny, InterruptWinsOverStart) {
  Event interrupt, start;
  interrupt.set();
  start.set();
  std::array<Event*, 2> const events{&interrupt, &start};
  EXPECT_EQ(Event::waitAny(events.begin(), events.end()), 0);
}

TEST(EventWaitAny, BlocksUntilOneIsSet) {
  std::array<Event, 3> storage;
  std::array<Event*, 3> const events{&storage[0], &storage[1], &storage[2]};
  // The wait blocks until the other thread sets the event at position 2.
  std::thread setter([&] { storage[2].set(); });
  EXPECT_EQ(Event::waitAny(events.begin(), events.end()), 2);
  setter.join();
}

TEST(EventWaitAny, RangesTheSystemCannotWaitForFail) {
  std::vector<std::unique_ptr<Event>> events;
  for (DWORD i = 0; i <= MAXIMUM_WAIT_OBJECTS; ++i) events.push_back(std::make_unique<Event>());
  events.back()->set();
  // 64 events are fine; the 65th is not silently dropped: the wait fails.
  events[MAXIMUM_WAIT_OBJECTS - 1]->set();
  // With exactly MAXIMUM_WAIT_OBJECTS events, the lowest set one is the last, at position 63.
  EXPECT_EQ(Event::waitAny(events.begin(), events.end() - 1), std::int32_t(MAXIMUM_WAIT_OBJECTS - 1));
  try {
    // One event more than the limit must raise Win32Exception with ERROR_INVALID_PARAMETER.
    Event::waitAny(events.begin(), events.end());
    ADD_FAILURE() << "65 events were accepted";
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.errorCode, ERROR_INVALID_PARAMETER);
    EXPECT_STREQ(e.what(), "WaitForSingleObject API failed in zelvor::Event::wait method.");
  }
  // An empty range throws as well.
  EXPECT_THROW(Event::waitAny(events.begin(), events.begin()), Win32Exception);
}

TEST(ThreadNotifier, SleepReturnsAfterTheTimeWhenNotInterrupted) {
  ThreadNotifier notifier;
  EXPECT_FALSE(notifier.isInterrupted());
  auto const start = Clock::now();
  notifier.sleep(1);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1));
  // A zero-length sleep returns without an error.
  notifier.sleep(0);
}

TEST(ThreadNotifier, InterruptedSleepAndWaitThrowAtOnceAndKeepThrowing) {
  ThreadNotifier notifier;
  Event other;
  // The notifier's own event is its interrupt. Nothing here resets it, so the second round throws
  // again.
  notifier.event.set();
  for (int round = 0; round < 2; ++round) {
    auto const start = Clock::now();
    EXPECT_THROW(notifier.sleep(60000), InterruptedException);
    EXPECT_THROW(notifier.wait(other), InterruptedException);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(notifier.isInterrupted());
  }
  // Only the notifier's own event is used to interrupt, so the event it was told to wait on stays
  // unset.
  EXPECT_FALSE(other.wait(0)) << "the notifier changed the other event";
}

TEST(ThreadNotifier, WaitReturnsTrueForASignalledEventAndLeavesItSignalled) {
  ThreadNotifier notifier;
  Event start;
  start.set();
  // wait returns true for the signalled event and does not reset it.
  EXPECT_TRUE(notifier.wait(start));
  EXPECT_TRUE(start.wait(0));
  EXPECT_FALSE(notifier.isInterrupted());
}

TEST(ThreadNotifier, InterruptWinsWhenBothAreSignalled) {
  ThreadNotifier notifier;
  Event start;
  start.set();
  notifier.event.set();
  // The interrupt is checked ahead of the start event, so it throws even though start is
  // signalled.
  EXPECT_THROW(notifier.wait(start), InterruptedException);
  EXPECT_TRUE(start.wait(0)) << "the start event must be left as it was";
}

TEST(ThreadNotifier, WaitEndsWhenAnotherThreadInterrupts) {
  ThreadNotifier notifier;
  Event never;
  std::thread owner([&] { notifier.event.set(); });
  // An interrupt from another thread wakes a wait on an event that is never set.
  EXPECT_THROW(notifier.wait(never), InterruptedException);
  owner.join();
}

}  // namespace
