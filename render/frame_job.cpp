// The frame's bands and hand-offs; see frame_job.h for who calls what.
//
// Every wait here is a WakeUp: the waiter watches its condition for a while
// (spin_policy.h), then announces that it sleeps and sleeps on its event; a
// signaller first makes the condition true and then sets the event only if
// the waiter announced its sleep. Both the announcement and the condition are
// sequentially consistent, so either the waiter sees the condition before it
// sleeps or the signaller sees the announcement: no wake-up is lost, and a
// thread that is watching costs its signaller no system call.
//
// The sleeps are sliced: were a kernel event ever to fail to be
// set, the waiter would find its condition at its next look instead of
// never. Only the worker's wait for the next frame, which may last as long
// as the Screen is idle, is sliced coarsely, so that an idle Screen costs
// next to nothing.
#include "render/frame_job.h"

#include "render/spin_policy.h"
#include "runtime/exception.h"

#include <algorithm>
#include <exception>

namespace zelvor {

namespace {

// How long a sleeping waiter sleeps before it looks again by itself: short
// where a frame waits for it, long where it waits for a frame to come.
constexpr std::uint32_t frameSliceMilliseconds = 1;
constexpr std::uint32_t idleSliceMilliseconds = 100;

// A range of bands [next, end) in one word, so that its owner (taking from
// the front) and a thief (taking from the back) can each claim with one
// compare-and-swap.
constexpr std::uint64_t packRange(std::uint32_t next, std::uint32_t end) { return std::uint64_t{end} << 32 | next; }
constexpr std::uint32_t nextOf(std::uint64_t range) { return static_cast<std::uint32_t>(range); }
constexpr std::uint32_t endOf(std::uint64_t range) { return static_cast<std::uint32_t>(range >> 32); }

}  // namespace

class FrameJob::WakeUp {
 public:
  // Returns once ready() holds: watches for `watchTime`, then sleeps in
  // slices of `slice` ms; with a notifier, an interrupt ends the sleep with
  // InterruptedException. Nothing else leaves it: a waiter that left
  // otherwise could leave a frame waiting for its share for ever.
  template <class Ready>
  void wait(Ready&& ready, std::chrono::nanoseconds watchTime, std::uint32_t slice, ThreadNotifier* notifier) {
    if (spin::watchUntil(ready, watchTime)) return;
    for (;;) {
      sleeping.store(true);
      if (ready()) break;
      sleepOn(slice, notifier);
      // Reset before looking again: a signal after the look sets it anew.
      sleeping.store(false);
      resetEvent();
      if (ready()) return;
    }
    sleeping.store(false);
  }

  // After the condition has been made true. Does not throw: a waiter whose
  // event could not be set looks again when its slice is over.
  void signal() noexcept {
    if (!sleeping.exchange(false)) return;
    try {
      event.set();
    } catch (...) {
    }
  }

  std::uint32_t seenFrame = 0;  // the waiter's own: the last frame it took part in

 private:
  // An event that cannot be reset (it cannot, being this object's own) only
  // makes the next sleep end early: the waiter looks again and sleeps anew.
  void resetEvent() noexcept {
    try {
      event.reset();
    } catch (...) {
    }
  }

  // One slice of sleep. A wait that fails (it cannot, on an event this
  // object owns) becomes a plain sleep of the slice, so that the waiter still
  // looks again; only an interrupt leaves.
  void sleepOn(std::uint32_t slice, ThreadNotifier* notifier) {
    try {
      if (notifier) {
        notifier->wait(event, slice);
      } else {
        event.wait(slice);
      }
    } catch (const InterruptedException&) {
      throw;
    } catch (...) {
      Sleep(slice);
    }
  }

  std::atomic<bool> sleeping{false};
  Event event;
};

struct alignas(64) FrameJob::Range {
  std::atomic<std::uint64_t> bands{0};
};

FrameJob::FrameJob(std::uint32_t drawingThreads, std::chrono::nanoseconds watch)
    : drawingThreads(std::max(drawingThreads, 1u)),
      watch(watch),
      ranges(std::make_unique<Range[]>(this->drawingThreads)),
      renderWakeUp(std::make_unique<WakeUp>()) {
  for (std::uint32_t worker = 1; worker < this->drawingThreads; ++worker) {
    workerWakeUps.push_back(std::make_unique<WakeUp>());
  }
}

FrameJob::~FrameJob() = default;

void FrameJob::leaveOut(std::uint32_t worker) { workerWakeUps[worker - 1].reset(); }

void FrameJob::wake() {
  gate.store(Gate::shut);
  auto const workers =
      std::count_if(workerWakeUps.begin(), workerWakeUps.end(), [](const auto& w) { return w != nullptr; });
  sharesLeft.store(static_cast<std::int32_t>(workers));
  frame.fetch_add(1);
  signalWorkers();
}

void FrameJob::setGate(Gate value) {
  gate.store(value);
  signalWorkers();
}

void FrameJob::signalWorkers() noexcept {
  for (const auto& worker : workerWakeUps) {
    if (worker) worker->signal();
  }
}

void FrameJob::open(std::int32_t bandCount) {
  auto const bands = static_cast<std::uint64_t>(std::max(bandCount, 0));
  for (std::uint32_t k = 0; k < drawingThreads; ++k) {
    ranges[k].bands.store(packRange(static_cast<std::uint32_t>(k * bands / drawingThreads),
                                    static_cast<std::uint32_t>((k + 1) * bands / drawingThreads)),
                          std::memory_order_relaxed);
  }
  // Publishes the ranges, and the frame the render thread prepared, to the
  // workers that see the gate open.
  setGate(Gate::open);
}

void FrameJob::abandon() noexcept { setGate(Gate::abandoned); }

void FrameJob::waitForWorkers() {
  renderWakeUp->wait([this] { return sharesLeft.load() <= 0; }, watch, frameSliceMilliseconds, nullptr);
}

void FrameJob::waitForWake(std::uint32_t worker, ThreadNotifier& notifier) {
  WakeUp& wakeUp = *workerWakeUps[worker - 1];
  // The next frame comes after a pause at the earliest: sleep at once.
  wakeUp.wait([&] { return frame.load() != wakeUp.seenFrame; }, std::chrono::nanoseconds::zero(), idleSliceMilliseconds,
              &notifier);
  wakeUp.seenFrame = frame.load();
}

bool FrameJob::waitForOpen(std::uint32_t worker) noexcept {
  // Without a notifier nothing interrupts this wait, and nothing else leaves
  // it.
  workerWakeUps[worker - 1]->wait([this] { return gate.load() != Gate::shut; }, watch, frameSliceMilliseconds, nullptr);
  return gate.load() == Gate::open;
}

void FrameJob::shareDone() noexcept {
  if (sharesLeft.fetch_sub(1) == 1) renderWakeUp->signal();
}

std::int32_t FrameJob::claim(std::uint32_t drawingThread) {
  std::atomic<std::uint64_t>& own = ranges[drawingThread % drawingThreads].bands;
  std::uint64_t range = own.load(std::memory_order_relaxed);
  while (nextOf(range) < endOf(range)) {
    if (own.compare_exchange_weak(range, range + 1, std::memory_order_relaxed)) {
      return static_cast<std::int32_t>(nextOf(range));
    }
  }
  // From the back of the range with the most left, so that its own thread
  // keeps drawing from the front.
  for (;;) {
    Range* fullest = nullptr;
    std::uint64_t fullestRange = 0;
    for (std::uint32_t k = 0; k < drawingThreads; ++k) {
      std::uint64_t const r = ranges[k].bands.load(std::memory_order_relaxed);
      if (nextOf(r) < endOf(r) && (!fullest || endOf(r) - nextOf(r) > endOf(fullestRange) - nextOf(fullestRange))) {
        fullest = &ranges[k];
        fullestRange = r;
      }
    }
    if (!fullest) return -1;
    std::uint64_t const shorter = packRange(nextOf(fullestRange), endOf(fullestRange) - 1);
    if (fullest->bands.compare_exchange_strong(fullestRange, shorter, std::memory_order_relaxed)) {
      return static_cast<std::int32_t>(endOf(fullestRange) - 1);
    }
  }
}

}  // namespace zelvor
