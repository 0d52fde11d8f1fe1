// One frame's work as the drawing threads share it, and every hand-off
// between the render thread and its workers: the bands each thread claims,
// the workers' wake-ups, the gate they wait at until the frame is ready,
// and the count of shares the render thread waits for.
//
// A frame goes: the render thread wakes the workers (wake), reads what
// changed while they come up, opens the frame (open, which publishes it to
// them), and every drawing thread claims bands; the render thread then
// waits for the workers' shares (waitForWorkers). A worker that has seen a
// frame come owes it its share whatever happens (ShareDone). Every drawing
// thread starts on a range of bands of its own, the same every frame, so that the rows it draws and the items it
// reads are those its processor's cache kept from the last frame (two
// threads drew a frame for a window about 15 % faster this way than taking
// the bands in turn); once its range is done it takes the last band of the
// range with the most left.
//
// Threads: wake, open, abandon and waitForWorkers belong to the thread that
// runs the frame (the render thread, or a client's thread drawing a frame on
// demand), between frames; waitForWake, waitForOpen and shareDone to worker k
// (1 to n - 1) once per frame it was woken for; claim to drawing thread k
// (0 is the thread that runs the frame) while the frame is open.
#pragma once

#include "runtime/event.h"
#include "runtime/thread_notifier.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zelvor {

class FrameJob {
 public:
  // drawingThreads: the render thread and its workers, at least 1. watch:
  // how long a hand-off is watched before its waiter sleeps (spin_policy.h).
  FrameJob(std::uint32_t drawingThreads, std::chrono::nanoseconds watch);
  ~FrameJob();
  FrameJob(const FrameJob&) = delete;
  FrameJob& operator=(const FrameJob&) = delete;

  std::uint32_t getDrawingThreads() const { return drawingThreads; }
  // Render thread, before the first frame: worker k does not exist (its
  // thread could not be made). Its range is drawn by the others.
  void leaveOut(std::uint32_t worker);

  // Render thread: gets every worker up for a new frame; they wait at the
  // gate until open or abandon.
  void wake();
  // Render thread, after wake: the frame's bandCount bands may be drawn.
  // Everything written before it is published to the workers.
  void open(std::int32_t bandCount);
  // Render thread, after wake: the frame failed before it was ready; the
  // workers draw nothing of it. Does not throw.
  void abandon() noexcept;
  // Render thread, after open or abandon: returns once every worker has
  // finished its share and reads nothing more of the frame.
  void waitForWorkers();

  // Worker k: waits until it is woken for a new frame. Throws
  // InterruptedException, and nothing else, when its thread is interrupted
  // while it waits; once it returns, the worker owes the frame its share.
  void waitForWake(std::uint32_t worker, ThreadNotifier& notifier);
  // Worker k, woken: waits until the frame is opened or abandoned; true when
  // it may draw. Does not throw.
  bool waitForOpen(std::uint32_t worker) noexcept;
  // Worker k: its share of the frame is over.
  void shareDone() noexcept;

  // Calls shareDone when it goes, so that a worker's share is counted on
  // every way out of the frame it was woken for.
  class ShareDone {
   public:
    explicit ShareDone(FrameJob& job) : job(job) {}
    ~ShareDone() { job.shareDone(); }
    ShareDone(const ShareDone&) = delete;
    ShareDone& operator=(const ShareDone&) = delete;

   private:
    FrameJob& job;
  };

  // Drawing thread k, while the frame is open: the next band it draws, or
  // -1 when every band has been handed out (each band is handed out once).
  std::int32_t claim(std::uint32_t drawingThread);

 private:
  // Where one thread waits for another's signal: it watches first, then
  // sleeps on an event that the signaller sets only when it sleeps.
  class WakeUp;
  struct alignas(64) Range;

  enum class Gate : std::int32_t { shut, open, abandoned };

  void setGate(Gate value);
  void signalWorkers() noexcept;

  std::uint32_t const drawingThreads;
  std::chrono::nanoseconds const watch;
  // The drawing threads write their range for every band they claim: each
  // has a cache line of its own, so that one's claim never takes from the
  // others a line they are reading.
  std::unique_ptr<Range[]> ranges;
  std::vector<std::unique_ptr<WakeUp>> workerWakeUps;  // worker k at k - 1; null when left out
  std::unique_ptr<WakeUp> renderWakeUp;
  alignas(64) std::atomic<std::uint32_t> frame{0};  // counts wake calls
  std::atomic<Gate> gate{Gate::shut};
  // Signed: a worker may finish before the last share is counted.
  alignas(64) std::atomic<std::int32_t> sharesLeft{0};
};

}  // namespace zelvor
