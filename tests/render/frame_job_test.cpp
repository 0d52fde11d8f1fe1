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

// Workers that run the job's side of a frame as the drawing threads do,
// recording which bands each took; their frames end when interrupted.
class JobWorkers {
 public:
  JobWorkers(FrameJob& job, std::uint32_t count) : job(job), drawn(count + 1) {
    for (std::uint32_t k = 1; k <= count; ++k) {
      threads.push_back(std::make_unique<Thread>());
      threads.back()->start([this, k](ThreadNotifier& notifier) {
        for (;;) {
          this->job.waitForWake(k, notifier);
          FrameJob::ShareDone const done(this->job);
          if (this->job.waitForOpen(k)) {
            share(k);
          } else {
            ++abandoned;
          }
        }
      });
    }
  }

  // Drawing thread k's part of an open frame.
  void share(std::uint32_t k) {
    for (std::int32_t band; (band = job.claim(k)) >= 0;) drawn[k].push_back(band);
  }
  ~JobWorkers() {
    for (auto& thread : threads) thread->interrupt();
    for (auto& thread : threads) thread->join();
  }

  FrameJob& job;
  std::vector<std::vector<std::int32_t>> drawn;  // per drawing thread; read between frames
  std::atomic<int> abandoned{0};
  std::vector<std::unique_ptr<Thread>> threads;
};

// Frame after frame, with the render thread drawing beside its workers: all
// bands of each frame are taken once between its opening and the end of the
// render thread's wait, whether the workers were watching or asleep when
// the frame came; an abandoned frame is drawn by nobody.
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
        std::int32_t const bands = 20 + frame % 5;
        job.open(bands);
        threads.share(0);
        job.waitForWorkers();
        std::vector<std::int32_t> all;
        for (const auto& taken : threads.drawn) all.insert(all.end(), taken.begin(), taken.end());
        std::sort(all.begin(), all.end());
        std::vector<std::int32_t> expected(static_cast<std::size_t>(bands));
        for (std::int32_t i = 0; i < bands; ++i) expected[static_cast<std::size_t>(i)] = i;
        ASSERT_EQ(all, expected) << "frame " << frame;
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
  job.open(9);
  threads.share(0);
  job.waitForWorkers();
  EXPECT_EQ(threads.drawn[0].size() + threads.drawn[1].size(), 9u);
}

// A worker whose share ends by an exception still counts it: the frame's
// wait ends.
TEST(FrameJobTest, AShareThatFailsIsStillCounted) {
  FrameJob job(2, 0ns);
  Thread worker;
  worker.start([&job](ThreadNotifier& notifier) {
    for (;;) {
      job.waitForWake(1, notifier);
      try {
        FrameJob::ShareDone const done(job);
        if (job.waitForOpen(1)) throw 42;
      } catch (int) {
      }
    }
  });
  for (int frame = 0; frame < 5; ++frame) {
    job.wake();
    job.open(4);
    while (job.claim(0) >= 0) {
    }
    job.waitForWorkers();
  }
  worker.interrupt();
  worker.join();
}

}  // namespace
}  // namespace zelvor
