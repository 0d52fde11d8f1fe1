// A Screen's drawing threads and one frame drawn by them; see
// drawing_threads.h.
//
// The thread that runs the frame holds the scene lock for all of it. It
// wakes the workers first, then reads what changed while they come up, then
// opens the frame; from opening it to the workers' last share it changes
// nothing they read (the drawer's items, index and runs). Drawing threads
// take only the presenter's lock (one band's copies to the window), never
// while drawing.
//
// A Screen that draws in place has its drawing threads draw straight into
// its frame's memory; they have no band images then.
#include "render/drawing_threads.h"

#include "image/memory_helper.h"
#include "render/processor_pinning.h"
#include "render/spin_policy.h"
#include "screen/screen_core.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <span>

namespace zelvor {

namespace {

// A band image for one drawing thread, allocated once and reused for every
// band of every frame; none when the Screen draws in place.
std::shared_ptr<Image> makeBandImage(const ScreenCore& core) {
  if (core.presenter.drawsInPlace()) return nullptr;
  std::int32_t const width = std::max(core.width, 0);
  std::uint32_t const bandRows = core.scene.getDrawer().getBandRows();
  std::size_t const pitch = std::size_t(width) * 4;
  auto buffer = MemoryHelper::allocateBuffer(pitch * bandRows);
  return std::make_shared<Image>(width, static_cast<std::int32_t>(bandRows), static_cast<std::int32_t>(pitch),
                                 std::move(buffer));
}

// How long a hand-off is watched before its waiter sleeps. A Screen with a
// frame rate spends no processor time watching: it wants its frames on time,
// not the tens of microseconds a sleep and a wake-up add to one.
std::chrono::nanoseconds watchFor(const ScreenCore& core, DWORD_PTR processors) {
  return core.options.framesPerSecond != 0 ? std::chrono::nanoseconds::zero() : spin::handOffWatchFor(processors);
}

std::uint32_t chooseCount(const ScreenCore& core, DWORD_PTR processors) {
  std::uint32_t const chosen = core.options.drawingThreads;
  return chosen != 0 ? chosen : static_cast<std::uint32_t>(std::max(std::popcount(processors), 1));
}

// Wakes the workers, and once the frame is ready opens it, so that they draw
// beside the thread that runs it. On every exit the destructor abandons a
// frame that never opened and waits for every worker's share, so that
// endFrame never clears what a worker reads.
class WorkerHandOff {
 public:
  explicit WorkerHandOff(FrameJob& job) : job(job) { job.wake(); }
  ~WorkerHandOff() {
    if (!opened) job.abandon();
    job.waitForWorkers();
  }
  WorkerHandOff(const WorkerHandOff&) = delete;
  WorkerHandOff& operator=(const WorkerHandOff&) = delete;

  void open(std::int32_t bandCount) {
    job.open(bandCount);
    opened = true;
  }

 private:
  FrameJob& job;
  bool opened = false;
};

// Runs endFrame on every exit once beginFrame has been called.
class FrameEnd {
 public:
  explicit FrameEnd(SpriteDrawer& drawer) : drawer(drawer) {}
  ~FrameEnd() { drawer.endFrame(); }
  FrameEnd(const FrameEnd&) = delete;
  FrameEnd& operator=(const FrameEnd&) = delete;

 private:
  SpriteDrawer& drawer;
};

}  // namespace

struct DrawingThreads::Own {
  std::shared_ptr<Image> bandImage;  // null when drawing in place
};

DrawingThreads::DrawingThreads(ScreenCore& core, DWORD_PTR processors, bool pinCaller)
    : core(core),
      processors(processors),
      pin(core.options.pinThreads && std::popcount(processors) > 1),
      job(chooseCount(core, processors), watchFor(core, processors)) {
  own.reserve(job.getDrawingThreads());
  for (std::uint32_t k = 0; k < job.getDrawingThreads(); ++k) {
    own.push_back(std::make_unique<Own>(Own{makeBandImage(core)}));
  }
  workers.reserve(job.getDrawingThreads() - 1);
  for (std::uint32_t k = 1; k < job.getDrawingThreads(); ++k) startWorker(k);
  if (pin && pinCaller && !workers.empty()) pinDrawingThread(0, processors);
}

DrawingThreads::~DrawingThreads() {
  for (const auto& worker : workers) worker->interrupt();
  for (const auto& worker : workers) worker->join();
}

void DrawingThreads::startWorker(std::uint32_t k) {
  auto thread = std::make_shared<Thread>();
  thread->start([this, k](ThreadNotifier& notifier) { workerLoop(k, notifier); });
  // A thread that could not be made would never take its share, and every
  // frame would wait for it: go on without it.
  if (thread->getHandle()) {
    workers.push_back(std::move(thread));
  } else {
    job.leaveOut(k);
  }
}

// Ends only by InterruptedException, which the thread's entry routine takes.
void DrawingThreads::workerLoop(std::uint32_t k, ThreadNotifier& notifier) {
  if (pin) pinDrawingThread(k, processors);
  for (;;) {
    job.waitForWake(k, notifier);
    FrameJob::ShareDone const done(job);
    if (job.waitForOpen(k)) drawShare(k, [this, k] { return job.claim(k); });
  }
}

// Takes bands (their positions among the frame's, from next(), -1 when none
// is left), drawing and presenting each. A failing band ends this thread's
// share of the frame; the others claim the bands it had not reached, and the
// failure is kept for the Screen's owner.
template <class Next>
void DrawingThreads::drawShare(std::uint32_t k, Next&& next) noexcept {
  Own& mine = *own[k];
  const SpriteDrawer& drawer = core.scene.getDrawer();
  FramePresenter& presenter = core.presenter;
  std::uint32_t const bandRows = drawer.getBandRows();
  std::span<const std::uint32_t> const frameBands = drawer.getFrameBands();
  try {
    for (std::int32_t position; (position = next()) >= 0;) {
      auto const index = static_cast<std::int32_t>(frameBands[static_cast<std::size_t>(position)]);
      std::span<const Rect> const runs = drawer.getRuns(index);
      if (runs.empty()) continue;
      std::int32_t const bandTop = static_cast<std::int32_t>(static_cast<std::uint32_t>(index) * bandRows);
      if (mine.bandImage) {
        Image& image = *mine.bandImage;
        drawer.drawBand(index, image.lockPixels(), image.getPitch(), image.getWidth(), image.getHeight());
        presenter.presentBand(image, runs, bandTop);
      } else {
        std::int32_t const rows = std::min(static_cast<std::int32_t>(bandRows), core.height - bandTop);
        drawer.drawBand(index, presenter.sectionRow(bandTop), presenter.sectionPitch(), core.width, rows);
        presenter.presentSection(runs);
      }
    }
  } catch (...) {
    failures->record(std::current_exception());
  }
  try {
    presenter.endShare();
  } catch (...) {
    failures->record(std::current_exception());
  }
}

void DrawingThreads::drawFrame(FailureLog& frameFailures) {
  SpriteDrawer& drawer = core.scene.getDrawer();
  if (!drawer.isDirty()) return;
  auto const begin = std::chrono::steady_clock::now();
  failures = &frameFailures;
  if (job.getDrawingThreads() == 1 || drawer.getReportedPixels() < spin::drawAloneBelowPixels) {
    // Too little to share: waking a worker would cost more than it saves,
    // and the workers sleep on.
    FrameEnd const end(drawer);
    core.presenter.beginFrame();
    drawer.beginFrame();
    auto const bands = static_cast<std::int32_t>(drawer.getFrameBands().size());
    std::int32_t position = 0;
    drawShare(0, [&] { return position < bands ? position++ : -1; });
  } else {
    // Declared first so that it goes last: endFrame only after every worker
    // is done.
    FrameEnd const end(drawer);
    WorkerHandOff handOff(job);
    core.presenter.beginFrame();
    drawer.beginFrame();
    handOff.open(static_cast<std::int32_t>(drawer.getFrameBands().size()));
    drawShare(0, [this] { return job.claim(0); });
  }
  core.lastDrawTime = std::chrono::steady_clock::now() - begin;
}

}  // namespace zelvor
