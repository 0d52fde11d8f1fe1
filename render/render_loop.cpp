// The frame cycle of a Screen's render thread and the loop of its render
// workers.
//
// The render thread owns the workers, the frame job (frame_job.h) through
// which it hands them each frame, and their band images, for as long as
// renderLoop runs. It is itself one of the drawing threads: it claims bands
// like the workers, so a frame with one drawing thread wakes nobody, and
// with n it wakes n - 1. Unless the Screen says otherwise, each drawing
// thread stays on a processor of its own (processor_pinning.h).
//
// It holds the Screen's frameLock for a whole frame. It wakes the workers
// first, then reads what changed while they come up, then opens the frame;
// from opening it to the workers' last share it changes nothing they read
// (the drawer's items, band lists and runs). Drawing threads take only the
// presenter's lock (one band's copies to the window), never while drawing.
//
// A Screen that draws in place has its drawing threads draw straight into
// its frame section; they have no band images then.
#include "render/render_loop.h"

#include "image/image.h"
#include "image/memory_helper.h"
#include "render/frame_job.h"
#include "render/processor_pinning.h"
#include "render/spin_policy.h"
#include "render/sprite_drawer.h"
#include "runtime/exception.h"
#include "runtime/thread.h"
#include "screen/screen_core.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace zelvor {

namespace {

// Takes slices of the frame's band lists until none is left, then waits
// until every slice is listed, by whichever thread took it. A slice that
// fails still counts as done, so that nobody waits for it in vain; the
// frame goes on without what it did not list.
void listClaimedSlices(ScreenCore& core, FrameJob& job, std::uint32_t drawingThread) {
  for (std::int32_t slice; (slice = job.claimSlice()) >= 0;) {
    try {
      core.spriteDrawer->binSlice(static_cast<std::uint32_t>(slice));
    } catch (const std::exception&) {
      core.failures.record(std::current_exception());
    }
    job.sliceDone();
  }
  job.waitForSlices(drawingThread);
}

// Claims bands until none is left, drawing and presenting each dirty one.
// bandImage is null when the Screen draws in place.
void drawClaimedBands(ScreenCore& core, FrameJob& job, std::uint32_t drawingThread, IImage* bandImage) {
  listClaimedSlices(core, job, drawingThread);
  const SpriteDrawer& drawer = *core.spriteDrawer;
  FramePresenter& presenter = core.presenter;
  std::uint32_t const bandRows = drawer.getBandRows();
  for (std::int32_t index; (index = job.claim(drawingThread)) >= 0;) {
    std::span<const Rect> const runs = drawer.getRuns(index);
    if (runs.empty()) continue;
    std::int32_t const bandTop = static_cast<std::int32_t>(static_cast<std::uint32_t>(index) * bandRows);
    if (bandImage) {
      drawer.drawBand(index, *bandImage);
      presenter.presentBand(*bandImage, runs, bandTop);
    } else {
      std::int32_t const rows = std::min(static_cast<std::int32_t>(bandRows), core.height - bandTop);
      drawer.drawBand(index, presenter.sectionRow(bandTop), presenter.sectionPitch(), core.width, rows);
      presenter.presentSection(runs);
    }
  }
  presenter.endShare();
}

// One drawing thread's share of a frame.
void drawShare(ScreenCore& core, FrameJob& job, std::uint32_t drawingThread, IImage* bandImage) {
  try {
    drawClaimedBands(core, job, drawingThread, bandImage);
  } catch (const std::exception&) {
    // A failing band ends this thread's share of the frame; the others claim
    // the bands it had not reached. The Screen's owner can learn what it was.
    core.failures.record(std::current_exception());
  }
}

// A band image for one drawing thread, allocated once and reused for every
// band of every frame; none when the Screen draws in place.
std::shared_ptr<Image> makeBandImage(const ScreenCore& core) {
  if (core.presenter.drawsInPlace()) return nullptr;
  std::int32_t const width = std::max(core.width, 0);
  std::uint32_t const bandRows = core.spriteDrawer->getBandRows();
  std::size_t const pitch = std::size_t(width) * 4;
  auto buffer = MemoryHelper::allocateBuffer(pitch * bandRows);
  return std::make_shared<Image>(width, static_cast<std::int32_t>(bandRows), static_cast<std::int32_t>(pitch),
                                 std::move(buffer));
}

// Who draws: the render thread (drawing thread 0) and its workers, the
// processors they keep to and the job they share. Starting them is
// construction; the destructor interrupts every worker before joining any,
// so that they wind down together.
class DrawingThreads {
 public:
  DrawingThreads(ScreenCore& core, DWORD_PTR processors)
      : core(core),
        processors(processors),
        pin(core.options.pinThreads && std::popcount(processors) > 1),
        job(chooseCount(core, processors), spin::handOffWatchFor(processors)),
        bandImage(makeBandImage(core)) {
    workers.reserve(job.getDrawingThreads() - 1);
    for (std::uint32_t k = 1; k < job.getDrawingThreads(); ++k) startWorker(k);
    if (pin && !workers.empty()) pinDrawingThread(0, processors);
  }
  ~DrawingThreads() {
    for (const auto& worker : workers) worker->interrupt();
    for (const auto& worker : workers) worker->join();
  }
  DrawingThreads(const DrawingThreads&) = delete;
  DrawingThreads& operator=(const DrawingThreads&) = delete;

  FrameJob& getJob() { return job; }
  IImage* getBandImage() const { return bandImage.get(); }

 private:
  static std::uint32_t chooseCount(const ScreenCore& core, DWORD_PTR processors) {
    std::uint32_t const chosen = core.options.drawingThreads;
    return chosen != 0 ? chosen : static_cast<std::uint32_t>(std::max(std::popcount(processors), 1));
  }

  void startWorker(std::uint32_t k) {
    auto thread = std::make_shared<Thread>();
    std::shared_ptr<Image> const image = makeBandImage(core);
    thread->start([this, k, image](ThreadNotifier& notifier) { workerLoop(k, image.get(), notifier); });
    // A thread that could not be made would never take its share, and every
    // frame would wait for it: go on without it.
    if (thread->getHandle()) {
      workers.push_back(std::move(thread));
    } else {
      job.leaveOut(k);
    }
  }

  // Ends only by InterruptedException, which the thread's entry routine takes.
  void workerLoop(std::uint32_t k, IImage* image, ThreadNotifier& notifier) {
    if (pin) pinDrawingThread(k, processors);
    for (;;) {
      if (job.waitForFrame(k, notifier)) drawShare(core, job, k, image);
      job.shareDone();
    }
  }

  ScreenCore& core;
  DWORD_PTR const processors;
  bool const pin;
  FrameJob job;
  std::shared_ptr<Image> const bandImage;  // the render thread's
  std::vector<std::shared_ptr<Thread>> workers;
};

// Wakes the workers, and once the frame is ready opens it, so that they draw
// beside the render thread. On every exit the destructor abandons a frame
// that never opened and waits for every worker's share, so that endFrame
// never clears what a worker reads.
class WorkerHandOff {
 public:
  explicit WorkerHandOff(FrameJob& job) : job(job) { job.wake(); }
  ~WorkerHandOff() {
    if (!opened) job.abandon();
    if (!waited) waitForWorkers();
  }
  WorkerHandOff(const WorkerHandOff&) = delete;
  WorkerHandOff& operator=(const WorkerHandOff&) = delete;

  void open(std::int32_t bandCount, std::uint32_t sliceCount) {
    job.open(bandCount, sliceCount);
    opened = true;
  }
  void waitForWorkers() {
    job.waitForWorkers();
    waited = true;
  }

 private:
  FrameJob& job;
  bool opened = false;
  bool waited = false;
};

// Runs endFrame on every exit once beginFrame has completed.
class FrameEnd {
 public:
  explicit FrameEnd(SpriteDrawer& drawer) : drawer(drawer) {}
  ~FrameEnd() { drawer.endFrame(); }
  FrameEnd(const FrameEnd&) = delete;
  FrameEnd& operator=(const FrameEnd&) = delete;

 private:
  SpriteDrawer& drawer;
};

void drawDirtyBands(ScreenCore& core, DrawingThreads& threads) {
  SpriteDrawer& drawer = *core.spriteDrawer;
  if (!drawer.isDirty()) return;
  auto const begin = std::chrono::steady_clock::now();
  {
    // Declared first so that it goes last: endFrame only after every worker
    // is done, and only if beginFrame completed.
    std::optional<FrameEnd> end;
    WorkerHandOff handOff(threads.getJob());
    core.presenter.beginFrame();
    // With one drawing thread it lists the bands' items itself; with more,
    // one slice per drawing thread.
    std::uint32_t const threadCount = threads.getJob().getDrawingThreads();
    drawer.beginFrame(threadCount);
    end.emplace(drawer);
    handOff.open(drawer.getBandCount(), threadCount > 1 ? drawer.getSlices() : 0);
    drawShare(core, threads.getJob(), 0, threads.getBandImage());
    handOff.waitForWorkers();
  }
  core.lastDrawTime = std::chrono::steady_clock::now() - begin;
}

// Calls every callback once, in registration order, dropping those that
// return true. Kept callbacks move forward over removed ones as the pass
// goes; the destructor closes the gap on every exit, so a callback that
// throws ends the pass but keeps itself and those after it, in order.
class CallbackPass {
 public:
  explicit CallbackPass(std::vector<FrameCallback>& callbacks) : callbacks(callbacks) {}
  ~CallbackPass() {
    if (kept == next) return;
    auto const first = callbacks.begin();
    auto const end = std::move(first + static_cast<std::ptrdiff_t>(next), callbacks.end(),
                               first + static_cast<std::ptrdiff_t>(kept));
    callbacks.erase(end, callbacks.end());
  }
  CallbackPass(const CallbackPass&) = delete;
  CallbackPass& operator=(const CallbackPass&) = delete;

  void run(Screen& screen) {
    for (; next < callbacks.size(); ++next) {
      if (callbacks[next](screen)) continue;
      if (kept != next) callbacks[kept] = std::move(callbacks[next]);
      ++kept;
    }
  }

 private:
  std::vector<FrameCallback>& callbacks;
  std::size_t kept = 0;  // callbacks[0, kept) stay registered
  std::size_t next = 0;  // the next one to call
};

void runFrame(ScreenCore& core, DrawingThreads& threads) {
  CriticalSectionLock const frame(core.frameLock);
  drawDirtyBands(core, threads);
  CallbackPass pass(core.frameCallbacks);
  pass.run(core.screen);
}

// Marks the calling thread as the Screen's render thread while it runs the
// frame cycle, so that the Screen can refuse calls that would wait for it.
class RenderThreadMark {
 public:
  explicit RenderThreadMark(ScreenCore& core) : core(core) { core.renderThreadId = std::this_thread::get_id(); }
  ~RenderThreadMark() { core.renderThreadId = std::thread::id{}; }
  RenderThreadMark(const RenderThreadMark&) = delete;
  RenderThreadMark& operator=(const RenderThreadMark&) = delete;

 private:
  ScreenCore& core;
};

}  // namespace

void renderLoop(ScreenCore& core, ThreadNotifier& notifier) {
  RenderThreadMark const mark(core);
  // Read once, before any thread pins itself.
  DrawingThreads threads(core, spin::usableProcessors());
  while (!notifier.isInterrupted()) {
    try {
      runFrame(core, threads);
    } catch (const std::exception&) {
      // The frame is over (endFrame has run if beginFrame had); go on, and
      // keep the failure for the Screen's owner.
      core.failures.record(std::current_exception());
    }
    try {
      notifier.sleep(1);
    } catch (const InterruptedException&) {
      break;
    }
  }
}

}  // namespace zelvor
