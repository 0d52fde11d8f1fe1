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

#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace zelvor {

namespace {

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

// One cycle's frame and callbacks, under the scene lock. Whatever a
// callback throws, std::exception or not, ends the pass and is kept.
void runFrame(ScreenCore& core, DrawingThreads& threads) {
  FrameLockGuard const frame(core.lock());
  threads.drawFrame(core.failures);
  try {
    CallbackPass pass(core.frameCallbacks);
    pass.run(core.screen);
  } catch (...) {
    core.failures.record(std::current_exception());
  }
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
  while (!notifier.isInterrupted()) {
    try {
      runFrame(core, *threads);
    } catch (...) {
      // Only the scene lock's own failure can leave runFrame; the cycle goes
      // on.
      core.failures.record(std::current_exception());
    }
    try {
      notifier.sleep(1);
    } catch (const InterruptedException&) {
      break;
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
