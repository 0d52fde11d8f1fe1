// The frame cycle of a Screen's render thread and the loop of its render
// workers.
//
// The render thread owns the workers, their start and done events, the frame
// gate and their band images for as long as renderLoop runs. It is itself
// one of the drawing threads: it claims bands like the workers, so a frame
// with one drawing thread wakes nobody, and with n it wakes n - 1. Each
// drawing thread stays on a processor of its own (processor_pinning.h).
//
// It holds the Screen's frameLock for a whole frame. It wakes the workers
// first, then snapshots the frame while they come up, then opens the gate
// (frame_gate.h); from opening it to the workers' done events it changes
// nothing they read (the current drawer, its band rectangles and records, the
// band counter). The start events publish what it wrote before waking them,
// the gate what it wrote before opening it. Drawing threads take only
// bandLock (one band's claim) and presentLock (one copy to the window),
// never both and never while drawing.
//
// A Screen that draws in place has its drawing threads draw straight into
// its frame section; their band images then stay empty.
#include "render/render_loop.h"

#include "image/image.h"
#include "image/memory_helper.h"
#include "platform/window_copy.h"
#include "render/frame_gate.h"
#include "render/processor_pinning.h"
#include "render/sprite_drawer.h"
#include "render/worker_count.h"
#include "runtime/event.h"
#include "runtime/exception.h"
#include "runtime/thread.h"
#include "screen/screen.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace zelvor {

namespace {

struct WorkerSlot {
  std::shared_ptr<Thread> thread;
  std::shared_ptr<Event> startEvent;  // set by the render thread, reset by the worker
  std::shared_ptr<Event> doneEvent;   // set by the worker, reset by the render thread
};

// What a worker's body holds. The Screen outlives its render thread, and so
// its workers; the band image belongs to this worker alone.
struct WorkerState {
  Screen* screen;
  FrameGate* gate;  // renderLoop's, which joins every worker before it goes
  std::uint32_t drawingThread;
  std::shared_ptr<Event> startEvent;
  std::shared_ptr<Event> doneEvent;
  std::shared_ptr<IImage> bandImage;
};

// Draws a band straight into the Screen's frame section and presents its
// dirty part from there.
void drawBandInPlace(Screen& screen, const SpriteDrawer& drawer, std::int32_t index, const Rect& dirtyRect) {
  std::uint32_t const bandRows = drawer.getBandRows();
  std::int32_t const bandTop = static_cast<std::int32_t>(static_cast<std::uint32_t>(index) * bandRows);
  Image rows = screen.sectionRows(bandTop, static_cast<std::int32_t>(bandRows));
  drawer.drawBand(index, rows);
  CriticalSectionLock present(screen.getPresentLock());
  screen.presentSectionRect(dirtyRect);
}

// Draws a band into this thread's band image and copies its dirty part.
void drawBandThroughImage(Screen& screen, const SpriteDrawer& drawer, std::int32_t index, const Rect& dirtyRect,
                          IImage& bandImage) {
  drawer.drawBand(index, bandImage);
  CriticalSectionLock present(screen.getPresentLock());
  screen.presentBand(bandImage, dirtyRect,
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(index) * drawer.getBandRows()));
}

// Claims bands until none is left, drawing and presenting each dirty one.
void drawClaimedBands(Screen& screen, IImage& bandImage, std::uint32_t drawingThread) {
  // No reference is taken: the render thread holds the drawer until every
  // worker has set its done event.
  const SpriteDrawer& drawer = *screen.getCurrentDrawer();
  std::int32_t const bandCount = drawer.getBandCount();
  bool const inPlace = screen.drawsInPlace();
  for (;;) {
    std::int32_t const index = screen.claimNextBand(drawingThread);
    if (index >= bandCount) break;
    Rect const dirtyRect = drawer.getBandRect(index);
    if (isEmpty(dirtyRect)) continue;
    if (inPlace) {
      drawBandInPlace(screen, drawer, index, dirtyRect);
    } else {
      drawBandThroughImage(screen, drawer, index, dirtyRect, bandImage);
    }
  }
  if (inPlace) platform::finishBlits();
}

// One drawing thread's share of a frame.
void drawShare(Screen& screen, IImage& bandImage, std::uint32_t drawingThread) {
  try {
    drawClaimedBands(screen, bandImage, drawingThread);
  } catch (const std::exception&) {
    // A failing band ends this thread's share of the frame; the others claim
    // the bands it had not reached.
  }
}

// A worker's share: nothing when the frame was abandoned before its bands
// were ready, or when the wait at the gate itself failed.
void drawWorkerShare(const WorkerState& state) {
  try {
    if (!state.gate->waitUntilOpen()) return;
  } catch (const std::exception&) {
    return;
  }
  drawShare(*state.screen, *state.bandImage, state.drawingThread);
}

// Ends only by InterruptedException, which the thread's entry routine takes.
void workerLoop(const WorkerState& state, ThreadNotifier& notifier) {
  pinDrawingThread(state.drawingThread);
  for (;;) {
    notifier.wait(*state.startEvent);
    state.startEvent->reset();
    drawWorkerShare(state);
    state.gate->shareDone();
    // Set on every path, so the render thread never waits in vain.
    state.doneEvent->set();
  }
}

// A band image for one drawing thread, allocated once and reused for every
// band of every frame; an empty one when the Screen draws in place.
std::shared_ptr<Image> makeBandImage(Screen& screen) {
  std::shared_ptr<SpriteDrawer> const drawer = screen.getSpriteDrawer();
  std::int32_t const width = std::max(drawer->getWidth(), 0);
  std::uint32_t const bandRows = screen.drawsInPlace() ? 0 : drawer->getBandRows();
  std::size_t const pitch = std::size_t(width) * 4;
  auto buffer = MemoryHelper::allocateBuffer(pitch * bandRows);
  return std::make_shared<Image>(width, static_cast<std::int32_t>(bandRows), static_cast<std::int32_t>(pitch),
                                 std::move(buffer));
}

Thread::Body makeWorkerBody(Screen& screen, FrameGate& gate, std::uint32_t drawingThread, const WorkerSlot& slot) {
  WorkerState state{&screen, &gate, drawingThread, slot.startEvent, slot.doneEvent, makeBandImage(screen)};
  return [state = std::move(state)](ThreadNotifier& notifier) { workerLoop(state, notifier); };
}

// On a failure halfway, the slots built so far go with the vector, and each
// Thread's destructor interrupts and joins its worker.
std::vector<WorkerSlot> startWorkers(Screen& screen, FrameGate& gate) {
  // renderWorkerCount() counts the drawing threads, the render thread among
  // them; a system that reports no processor still draws on the render thread.
  std::uint32_t const count = std::max(renderWorkerCount(), 1u) - 1;
  std::vector<WorkerSlot> workers;
  workers.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    WorkerSlot& slot = workers.emplace_back(
        WorkerSlot{std::make_shared<Thread>(), std::make_shared<Event>(), std::make_shared<Event>()});
    // Drawing thread 0 is the render thread.
    slot.thread->start(makeWorkerBody(screen, gate, i + 1, slot));
    // A thread that could not be created would never set its done event, and
    // the first frame would wait for it for ever: go on without it.
    if (!slot.thread->getHandle()) workers.pop_back();
  }
  return workers;
}

// Interrupts every worker before joining any, so that they wind down together.
void stopWorkers(const std::vector<WorkerSlot>& workers) {
  for (const WorkerSlot& worker : workers) worker.thread->interrupt();
  for (const WorkerSlot& worker : workers) worker.thread->join();
}

// Wakes the workers, and once the frame is ready opens the gate, draws its
// own share and waits for each worker in list order. On every exit the
// destructor opens the gate (abandoning a frame that never got ready) and
// waits for every worker that was woken, so that endFrame never clears the
// records while a worker reads them.
class WorkerHandOff {
 public:
  WorkerHandOff(const std::vector<WorkerSlot>& workers, FrameGate& gate) : workers(workers), gate(gate) {
    gate.close();
  }
  ~WorkerHandOff() {
    if (!gate.isOpen()) gate.open(false);
    for (; waited < started; ++waited) {
      try {
        workers[waited].doneEvent->wait(INFINITE);
        workers[waited].doneEvent->reset();
      } catch (const std::exception&) {
        // Already unwinding from the first failure, which the frame reports.
      }
    }
  }
  WorkerHandOff(const WorkerHandOff&) = delete;
  WorkerHandOff& operator=(const WorkerHandOff&) = delete;

  void wakeWorkers() {
    for (; started < workers.size(); ++started) {
      workers[started].startEvent->set();
      gate.addShare();
    }
  }

  void drawWithWorkers(Screen& screen, IImage& bandImage) {
    gate.open(true);
    drawShare(screen, bandImage, 0);
    // Their last bands are a few microseconds away: watching costs less than
    // being woken.
    gate.pollUntilSharesDone();
    while (waited < started) {
      const WorkerSlot& worker = workers[waited];
      worker.doneEvent->wait(INFINITE);
      ++waited;
      worker.doneEvent->reset();
    }
  }

 private:
  const std::vector<WorkerSlot>& workers;
  FrameGate& gate;
  std::size_t started = 0;
  std::size_t waited = 0;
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

void drawDirtyBands(Screen& screen, const std::vector<WorkerSlot>& workers, FrameGate& gate, IImage& bandImage) {
  std::shared_ptr<SpriteDrawer> drawer = screen.getSpriteDrawer();
  if (!drawer->isDirty()) return;
  auto const begin = std::chrono::steady_clock::now();
  screen.setCurrentDrawer(drawer, static_cast<std::uint32_t>(workers.size()) + 1);
  {
    // Declared first so that it goes last: endFrame only after every worker
    // is done, and only if beginFrame completed.
    std::optional<FrameEnd> end;
    WorkerHandOff handOff(workers, gate);
    handOff.wakeWorkers();
    drawer->beginFrame();
    end.emplace(*drawer);
    handOff.drawWithWorkers(screen, bandImage);
  }
  screen.setLastDrawTime(std::chrono::steady_clock::now() - begin);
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

void runFrame(Screen& screen, const std::vector<WorkerSlot>& workers, FrameGate& gate, IImage& bandImage) {
  CriticalSectionLock const frame(screen.getFrameLock());
  drawDirtyBands(screen, workers, gate, bandImage);
  CallbackPass pass(screen.getFrameCallbacks());
  pass.run(screen);
}

}  // namespace

void renderLoop(Screen& screen, ThreadNotifier& notifier) {
  std::shared_ptr<Image> const bandImage = makeBandImage(screen);
  // Outlives the workers: they are joined before the vector goes.
  FrameGate gate;
  std::vector<WorkerSlot> workers = startWorkers(screen, gate);
  if (!workers.empty()) pinDrawingThread(0);
  while (!notifier.isInterrupted()) {
    try {
      runFrame(screen, workers, gate, *bandImage);
    } catch (const std::exception&) {
      // The frame is over (endFrame has run if beginFrame had); go on.
    }
    try {
      notifier.sleep(1);
    } catch (const InterruptedException&) {
      break;
    }
  }
  stopWorkers(workers);
}

}  // namespace zelvor
