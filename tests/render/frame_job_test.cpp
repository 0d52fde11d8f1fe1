// The frame job: how the drawing threads claim a frame's bands, and the
// hand-offs between the render thread and its workers (wake, open or
// abandon, the workers' shares), with real threads; also under
// ThreadSanitizer.
#include "render/frame_job.h"

#include "runtime/exception.h"
#include "runtime/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace zelvor {
namespace {

using namespace std::chrono_literals;

// Ten bands among three drawing threads: ranges [0, 3), [3, 6), [6, 10).
// Each thread draws its own range from the front; one whose range is done
// takes the last band of the range with the most left (the first of equals).
TEST(FrameJobTest, EachDrawingThreadClaimsItsOwnRangeFirstThenFromTheBackOfTheFullest) {
  FrameJob job(3, 0ns);
  job.open(10);
  struct Claim {
    std::uint32_t thread;
    std::int32_t band;
  };
  for (Claim const c : {Claim{0, 0}, Claim{2, 6}, Claim{0, 1}, Claim{0, 2}, Claim{0, 5}, Claim{1, 3}, Claim{0, 9},
                        Claim{2, 7}, Claim{2, 8}, Claim{2, 4}, Claim{1, -1}, Claim{0, -1}, Claim{2, -1}}) {
    SCOPED_TRACE(::testing::Message() << "thread " << c.thread);
    EXPECT_EQ(job.claim(c.thread), c.band);
  }
  // The next frame starts every range afresh.
  job.open(10);
  EXPECT_EQ(job.claim(1), 3);
}

// Whatever order the threads claim in, every band is handed out exactly once,
// and after that every thread hears that none is left.
TEST(FrameJobTest, EveryBandIsHandedOutOnceWhateverOrderTheThreadsClaimIn) {
  std::uint32_t seed = 12345;
  for (std::int32_t const bands : {0, 1, 7, 60}) {
    for (std::uint32_t const threads : {1u, 2u, 3u, 8u, 64u}) {
      SCOPED_TRACE(::testing::Message() << bands << " bands, " << threads << " threads");
      FrameJob job(threads, 0ns);
      job.open(bands);
      std::vector<int> handedOut(static_cast<std::size_t>(bands), 0);
      std::vector<bool> finished(threads, false);
      for (std::uint32_t left = threads; left > 0;) {
        seed = seed * 1664525u + 1013904223u;
        std::uint32_t const thread = (seed >> 8) % threads;
        if (finished[thread]) continue;
        std::int32_t const band = job.claim(thread);
        if (band < 0) {
          finished[thread] = true;
          --left;
          continue;
        }
        ASSERT_LT(band, bands);
        ++handedOut[static_cast<std::size_t>(band)];
      }
      EXPECT_EQ(std::count(handedOut.begin(), handedOut.end(), 1), bands);
    }
  }
}

// Workers that run the job's side of a frame as the render loop's do:
// slices first, then bands, recording which each took, and whether any
// thread went on to the bands before every slice was done; their frames end
// when interrupted.
class JobWorkers {
 public:
  JobWorkers(FrameJob& job, std::uint32_t count) : job(job), drawn(count + 1), sliced(count + 1) {
    for (std::uint32_t k = 1; k <= count; ++k) {
      threads.push_back(std::make_unique<Thread>());
      threads.back()->start([this, k](ThreadNotifier& notifier) {
        for (;;) {
          if (this->job.waitForFrame(k, notifier)) {
            share(k);
          } else {
            ++abandoned;
          }
          this->job.shareDone();
        }
      });
    }
  }

  // Drawing thread k's part of an open frame.
  void share(std::uint32_t k) {
    for (std::int32_t slice; (slice = job.claimSlice()) >= 0;) {
      sliced[k].push_back(slice);
      ++slicesDone;
      job.sliceDone();
    }
    job.waitForSlices(k);
    if (slicesDone.load() != slicesOpened) early = true;
    for (std::int32_t band; (band = job.claim(k)) >= 0;) drawn[k].push_back(band);
  }
  ~JobWorkers() {
    for (auto& thread : threads) thread->interrupt();
    for (auto& thread : threads) thread->join();
  }

  FrameJob& job;
  std::vector<std::vector<std::int32_t>> drawn;   // per drawing thread; read between frames
  std::vector<std::vector<std::int32_t>> sliced;  // likewise
  std::atomic<int> slicesDone{0};
  int slicesOpened = 0;  // set between frames
  std::atomic<bool> early{false};
  std::atomic<int> abandoned{0};
  std::vector<std::unique_ptr<Thread>> threads;
};

// Frame after frame, with the render thread drawing beside its workers: all
// slices and then all bands of each frame are taken once between its
// opening and the end of the render thread's wait, whether the workers were
// watching or asleep when the frame came; an abandoned frame is drawn by
// nobody.
TEST(FrameJobTest, FramesAreDrawnWholeByTheRenderThreadAndItsWorkers) {
  for (auto const watch : {0us, 100us}) {
    for (std::uint32_t const workers : {1u, 3u}) {
      SCOPED_TRACE(::testing::Message() << workers << " workers, watching " << watch.count() << " µs");
      FrameJob job(workers + 1, watch);
      JobWorkers threads(job, workers);
      for (int frame = 0; frame < 30; ++frame) {
        if (frame % 10 == 9) std::this_thread::sleep_for(2ms);  // workers fall asleep
        job.wake();
        if (frame % 7 == 3) {
          job.abandon();
          job.waitForWorkers();
          EXPECT_EQ(threads.abandoned.exchange(0), static_cast<int>(workers));
          continue;
        }
        for (auto& bands : threads.drawn) bands.clear();
        for (auto& slices : threads.sliced) slices.clear();
        threads.slicesDone = 0;
        threads.slicesOpened = static_cast<int>(workers) + 1 + frame % 3;
        job.open(23, static_cast<std::uint32_t>(threads.slicesOpened));
        threads.share(0);
        job.waitForWorkers();
        // Every band and every slice was taken once, and nobody drew before
        // every slice was done.
        auto const takenOnce = [](const std::vector<std::vector<std::int32_t>>& perThread, std::int32_t count) {
          std::vector<std::int32_t> all;
          for (const auto& taken : perThread) all.insert(all.end(), taken.begin(), taken.end());
          std::sort(all.begin(), all.end());
          std::vector<std::int32_t> expected(static_cast<std::size_t>(count));
          for (std::int32_t i = 0; i < count; ++i) expected[static_cast<std::size_t>(i)] = i;
          return all == expected;
        };
        ASSERT_TRUE(takenOnce(threads.drawn, 23)) << "frame " << frame;
        ASSERT_TRUE(takenOnce(threads.sliced, threads.slicesOpened)) << "frame " << frame;
        ASSERT_FALSE(threads.early.load()) << "frame " << frame;
      }
    }
  }
}

// A worker left out (its thread could not be made) is not waited for, and
// the others draw its range.
TEST(FrameJobTest, AWorkerLeftOutIsNotWaitedForAndItsBandsAreDrawnByOthers) {
  FrameJob job(3, 0ns);
  job.leaveOut(2);
  JobWorkers threads(job, 1);
  job.wake();
  threads.slicesOpened = 3;
  job.open(9, 3);
  threads.share(0);
  job.waitForWorkers();
  EXPECT_EQ(threads.drawn[0].size() + threads.drawn[1].size(), 9u);
  EXPECT_EQ(threads.sliced[0].size() + threads.sliced[1].size(), 3u);
}

}  // namespace
}  // namespace zelvor
