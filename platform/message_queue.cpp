// Message queues, the message loop calls and timers. The owning thread reads
// its queue; any thread may post to it (see message_queue.h).
#include "platform/message_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

namespace zelvor::platform {

// Both ends are non-blocking: a posting thread's signal never stalls, and drain stops once the
// pipe is empty instead of blocking. O_CLOEXEC keeps the descriptors out of child processes.
// Failure throws, so a queue never exists without its pipe.
WakePipe::WakePipe() {
  if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot create the message queue's wake pipe");
}

WakePipe::~WakePipe() {
  close(fds_[0]);
  close(fds_[1]);
}

void WakePipe::signal() const {
  const char byte = 1;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  [[maybe_unused]] const auto written = write(fds_[1], &byte, 1);
}

// Reads until read returns 0 or fails with EAGAIN, so any number of pending wake-ups collapse into
// a single pass of the message loop.
void WakePipe::drain() const {
  char buffer[64];
  while (read(fds_[0], buffer, sizeof buffer) > 0) {
  }
}

// Steady-clock milliseconds cut to 32 bits, so the value wraps at 2^32 like a DWORD tick count;
// used as MSG.time.
DWORD messageTime() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// One queue per thread, made on its first call and kept for the thread's life. It is shared so
// that windows and other threads can post to it.
std::shared_ptr<MessageQueue> MessageQueue::current() {
  thread_local const std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
  return queue;
}

// The lock is released before signalling, so the woken reader does not at once block on the mutex
// this thread still holds.
void MessageQueue::post(const MSG& message) {
  {
    const std::lock_guard lock(mutex_);
    posted_.push_back(message);
  }
  wake_.signal();
}

// Only a flag and a code are kept: a second call before the loop reads it replaces the code, and a
// single WM_QUIT results.
void MessageQueue::postQuit(int exitCode) {
  {
    const std::lock_guard lock(mutex_);
    quitPending_ = true;
    quitCode_ = exitCode;
  }
  wake_.signal();
}

// Expired entries are pruned first, so windows that died without forget do not pile up.
void MessageQueue::adopt(const std::shared_ptr<Window>& window) {
  const std::lock_guard lock(mutex_);
  std::erase_if(windows_, [](const std::weak_ptr<Window>& entry) { return entry.expired(); });
  windows_.push_back(window);
}

// Also drops the window's posted messages and timers, so nothing queued for it is delivered after
// it goes.
void MessageQueue::forget(HWND window) {
  const std::lock_guard lock(mutex_);
  std::erase_if(windows_, [window](const std::weak_ptr<Window>& entry) {
    const auto live = entry.lock();
    return !live || live->handle == window;
  });
  std::erase_if(posted_, [window](const MSG& message) { return message.hwnd == window; });
  std::erase_if(timers_, [window](const Timer& timer) { return timer.window == window; });
}

UINT_PTR MessageQueue::setTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC callback) {
  // Windows raises periods below 10 ms to 10 ms; so do we, which also keeps a
  // 0 ms timer from turning the message loop into a spin.
  const auto period = std::chrono::milliseconds(std::max<UINT>(milliseconds, 10));
  const std::lock_guard lock(mutex_);
  // A thread timer ignores the id argument and always gets a fresh one. A window timer with the
  // same window and id replaces the old entry, restarting its period.
  if (window == nullptr) id = nextThreadTimerId_++;
  const auto due = Clock::now() + period;
  const auto existing = std::find_if(timers_.begin(), timers_.end(),
                                     [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (existing != timers_.end()) {
    *existing = Timer{window, id, period, due, callback};
  } else {
    timers_.push_back(Timer{window, id, period, due, callback});
  }
  wake_.signal();  // the wait may have to end sooner now
  // Windows' result is non-zero on success; a window timer answers with its id.
  return id != 0 ? id : 1;
}

bool MessageQueue::killTimer(HWND window, UINT_PTR id) {
  const std::lock_guard lock(mutex_);
  return std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window && timer.id == id; }) > 0;
}

namespace {

// A null window filter accepts every window, thread messages included. The range 0..0 means every
// message; any other range is inclusive.
bool passes(HWND windowFilter, UINT filterMin, UINT filterMax, HWND window, UINT message) {
  if (windowFilter != nullptr && window != windowFilter) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

}  // namespace

// The caller holds mutex_. Order of priority: the first posted message that passes the filter,
// then quit, then WM_PAINT, then the earliest due timer. On false, waitMilliseconds holds the time
// to that timer, or -1 when no timer passes the filter.
bool MessageQueue::takeNext(MSG& message, bool& quit, HWND filter, UINT filterMin, UINT filterMax,
                            int& waitMilliseconds) {
  // Reset each call so fields a synthesised WM_QUIT, WM_PAINT or WM_TIMER leaves unset are zero. A
  // posted message overwrites this with its own time.
  message = MSG{};
  message.time = messageTime();
  quit = false;

  const auto posted = std::find_if(posted_.begin(), posted_.end(), [&](const MSG& candidate) {
    return passes(filter, filterMin, filterMax, candidate.hwnd, candidate.message);
  });
  if (posted != posted_.end()) {
    message = *posted;
    posted_.erase(posted);
    return true;
  }

  // WM_QUIT passes every filter: a loop that filters must still be able to end.
  if (quitPending_) {
    quitPending_ = false;
    quit = true;
    message.message = WM_QUIT;
    message.wParam = static_cast<WPARAM>(quitCode_);
    return true;
  }

  for (const auto& entry : windows_) {
    const auto window = entry.lock();
    if (!window || window->life.load() != WindowLife::Alive) continue;
    if (!passes(filter, filterMin, filterMax, window->handle, WM_PAINT)) continue;
    // Locks the window's stateMutex inside the queue mutex. updatePending is not cleared here, so
    // WM_PAINT keeps coming until something clears it.
    const std::lock_guard state(window->stateMutex);
    if (window->updatePending) {
      message.hwnd = window->handle;
      message.message = WM_PAINT;
      return true;
    }
  }

  const auto now = Clock::now();
  Timer* next = nullptr;
  for (auto& timer : timers_) {
    if (!passes(filter, filterMin, filterMax, timer.window, WM_TIMER)) continue;
    if (next == nullptr || timer.due < next->due) next = &timer;
  }
  if (next == nullptr) {
    waitMilliseconds = -1;
    return false;
  }
  // Example: period 10 ms, due at 100 ms, checked at 135 ms: one WM_TIMER now, next due at 145 ms.
  if (next->due <= now) {
    // Like Windows, a timer that fell behind fires once and is rescheduled
    // from now, so a busy loop never sees a burst of stale WM_TIMERs.
    next->due = now + next->period;
    message.hwnd = next->window;
    message.message = WM_TIMER;
    message.wParam = next->id;
    // The callback rides in lParam so that DispatchMessageW can call it instead of the window
    // procedure.
    message.lParam = reinterpret_cast<LPARAM>(next->callback);
    return true;
  }
  // Round up so the wait never ends just before the deadline and spins.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->due - now).count();
  waitMilliseconds = static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
  return false;
}

// Backend events are pumped before each check so that their effects are seen. The mutex is held
// only around takeNext, never during poll, so posters are not blocked. Returns false only for
// WM_QUIT.
bool MessageQueue::get(MSG& message, HWND filter, UINT filterMin, UINT filterMax) {
  for (;;) {
    const WindowBackend& backend = selectedBackend();
    backend.pumpEvents();
    int waitMilliseconds = -1;
    {
      const std::lock_guard lock(mutex_);
      bool quit = false;
      if (takeNext(message, quit, filter, filterMin, filterMax, waitMilliseconds)) return !quit;
    }
    pollfd fds[2] = {{wake_.readEnd(), POLLIN, 0}, {backend.eventDescriptor(), POLLIN, 0}};
    // A backend with no descriptor (negative) leaves only the wake pipe to poll. EINTR counts as a
    // spurious wake-up and the loop goes round again.
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (poll(fds, count, waitMilliseconds) < 0 && errno != EINTR) {
      throw std::runtime_error("poll failed in the message loop");
    }
    // A post made between takeNext and poll left a byte, so poll returned at once. Draining
    // afterwards therefore loses no wake-up.
    wake_.drain();
  }
}

}  // namespace zelvor::platform

using zelvor::platform::MessageQueue;

namespace zelvor::win32 {

// Null output gives -1, as on Windows. Otherwise TRUE for every message except WM_QUIT, which
// gives FALSE.
BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return MessageQueue::current()->get(*message, window, filterMin, filterMax) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) {
  return FALSE;  // no keyboard messages, so nothing to translate
}

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr) return 0;
  // A timer with a callback calls it with the message time as its last argument; the window
  // procedure is not called.
  if (message->message == WM_TIMER && message->lParam != 0) {
    const auto callback = reinterpret_cast<TIMERPROC>(message->lParam);
    callback(message->hwnd, WM_TIMER, message->wParam, message->time);
    return 0;
  }
  const auto window = zelvor::platform::findWindow(message->hwnd);
  if (!window) return 0;
  return window->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

// WM_PAINT runs an empty BeginPaint/EndPaint pass for a procedure that does not paint; other
// messages answer 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      if (BeginPaint(window, &paint) != nullptr) EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the window system already shows the class background there
    default: return 0;
  }
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window posts a thread message to the caller's own queue. Otherwise the message goes to
  // the window's queue, which may belong to another thread.
  if (window == nullptr) {
    MessageQueue::current()->post(MSG{nullptr, message, wParam, lParam, zelvor::platform::messageTime(), {}});
    return TRUE;
  }
  const auto target = zelvor::platform::findWindow(window);
  if (!target) return FALSE;
  return zelvor::platform::postWindowMessage(*target, message, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) { MessageQueue::current()->postQuit(exitCode); }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC callback) {
  if (window == nullptr) return MessageQueue::current()->setTimer(nullptr, id, milliseconds, callback);
  const auto target = zelvor::platform::findWindow(window);
  if (!target) return 0;
  // Window timers live in the owning window's queue, so WM_TIMER reaches the thread that reads
  // that window's messages.
  return target->queue->setTimer(window, id, milliseconds, callback);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  if (window == nullptr) return MessageQueue::current()->killTimer(nullptr, id) ? TRUE : FALSE;
  const auto target = zelvor::platform::findWindow(window);
  if (!target) return FALSE;
  return target->queue->killTimer(window, id) ? TRUE : FALSE;
}

}  // namespace zelvor::win32
