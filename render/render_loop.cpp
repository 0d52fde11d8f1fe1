// The frame cycle of a Screen's render thread.
//
// The render thread owns the workers (drawing_threads.h), for as long as
// renderLoop runs. It is itself one of the drawing threads: it claims bands
// like the workers, so a frame with one drawing thread wakes nobody, and
// with n it wakes n - 1. Unless the Screen says otherwise, each drawing
// thread stays on a processor of its own (processor_pinning.h).
#include "render/render_loop.h"

#include "render/drawing_threads.h"
#include "render/spin_policy.h"
#include "runtime/exception.h"
#include "screen/screen_core.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace zelvor {

namespace {

// Calls every callback due once, in registration order, dropping those that
// return true. Kept callbacks move forward over removed ones as the pass
// goes; the destructor closes the gap on every exit, so a callback that
// throws ends the pass but keeps itself and those after it, in order.
class CallbackPass {
 public:
  explicit CallbackPass(std::vector<ScreenCore::Callback>& callbacks) : callbacks(callbacks) {}
  ~CallbackPass() {
    if (kept == next) return;
    auto const first = callbacks.begin();
    auto const end = std::move(first + static_cast<std::ptrdiff_t>(next), callbacks.end(),
                               first + static_cast<std::ptrdiff_t>(kept));
    callbacks.erase(end, callbacks.end());
  }
  CallbackPass(const CallbackPass&) = delete;
  CallbackPass& operator=(const CallbackPass&) = delete;

  // drew: whether the cycle drew a frame; callbacks that run only after
  // drawn frames wait otherwise.
  void run(Screen& screen, bool drew) {
    for (; next < callbacks.size(); ++next) {
      ScreenCore::Callback& c = callbacks[next];
      bool const due = drew || c.runs == FrameCallbackRuns::EveryFrame;
      if (due && c.callback(screen)) continue;
      if (kept != next) callbacks[kept] = std::move(c);
      ++kept;
    }
  }

 private:
  std::vector<ScreenCore::Callback>& callbacks;
  std::size_t kept = 0;  // callbacks[0, kept) stay registered
  std::size_t next = 0;  // the next one to call
};

// One cycle's frame and callbacks, under the scene lock. Whatever a
// callback throws, std::exception or not, ends the pass and is kept.
// Returns whether the render thread must go on cycling: a callback asks to
// be called every cycle. When it need not and nothing is left to draw, the
// scene's change signal is cleared here, under the lock, so that a change
// after it sets it again and no change is missed.
bool runFrame(ScreenCore& core, DrawingThreads& threads) {
  FrameLockGuard const frame(core.lock());
  SpriteDrawer& drawer = core.scene.getDrawer();
  bool const drew = drawer.isDirty();
  threads.drawFrame(core.failures);
  try {
    CallbackPass pass(core.frameCallbacks);
    pass.run(core.screen, drew);
  } catch (...) {
    core.failures.record(std::current_exception());
  }
  bool const cycling =
      std::any_of(core.frameCallbacks.begin(), core.frameCallbacks.end(),
                  [](const ScreenCore::Callback& c) { return c.runs == FrameCallbackRuns::EveryFrame; });
  if (!cycling && !drawer.isDirty()) core.sceneChanged.reset();
  return cycling;
}

// The rest between two cycles: the 1 ms pause, or for a Screen with a frame
// rate the time until the next frame is due; and, when no callback asks to
// be called every cycle, the sleep until the scene changes. Throws
// InterruptedException when the render thread is stopped.
class Rest {
 public:
  explicit Rest(std::uint32_t framesPerSecond)
      : interval(framesPerSecond == 0
                     ? Clock::duration::zero()
                     : std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / framesPerSecond),
        due(Clock::now()) {}

  void take(ThreadNotifier& notifier, bool cycling, Event& sceneChanged) {
    if (interval == Clock::duration::zero()) {
      notifier.sleep(1);
      if (!cycling) waitForChange(notifier, sceneChanged);
      return;
    }
    // Each frame due an interval after the last one's due time, so that the
    // rate holds on average; a Screen that fell behind (or slept) does not
    // make up for it with a burst.
    due = std::max(due + interval, Clock::now());
    if (!cycling) waitForChange(notifier, sceneChanged);
    sleepUntil(notifier, due);
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Sliced, so that were the event ever not to be set, the render thread
  // would look again by itself: an idle Screen wakes once a second.
  static void waitForChange(ThreadNotifier& notifier, Event& sceneChanged) {
    while (!notifier.wait(sceneChanged, 1000)) {
    }
  }

  static void sleepUntil(ThreadNotifier& notifier, Clock::time_point when) {
    Clock::duration const left = when - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // Whole milliseconds, rounded up: the frame starts at its time or just
    // after it, never before.
    auto const ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    notifier.sleep(static_cast<std::uint32_t>(ms));
  }

  Clock::duration const interval;
  Clock::time_point due;
};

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

void renderLoop(ScreenCore& core, ThreadNotifier& notifier, const std::function<void(std::exception_ptr)>& ready) {
  RenderThreadMark const mark(core);
  std::optional<DrawingThreads> threads;
  try {
    // Read once, before any thread pins itself.
    threads.emplace(core, spin::usableProcessors(), true);
  } catch (...) {
    ready(std::current_exception());
    return;
  }
  ready(nullptr);
  Rest rest(core.options.framesPerSecond);
  while (!notifier.isInterrupted()) {
    ++core.cycles;
    bool cycling = true;
    try {
      cycling = runFrame(core, *threads);
    } catch (...) {
      // Only the scene lock's own failure can leave runFrame; the cycle goes
      // on.
      core.failures.record(std::current_exception());
    }
    try {
      rest.take(notifier, cycling, core.sceneChanged);
    } catch (const InterruptedException&) {
      break;
    } catch (...) {
      // The change signal could not be waited for: a plain pause instead.
      core.failures.record(std::current_exception());
      Sleep(1);
    }
  }
  // What the last callbacks changed is drawn before the thread goes, so that
  // a stopped Screen shows every change made before.
  try {
    FrameLockGuard const frame(core.lock());
    threads->drawFrame(core.failures);
  } catch (...) {
    core.failures.record(std::current_exception());
  }
}

}  // namespace zelvor
