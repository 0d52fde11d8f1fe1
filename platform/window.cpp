// The window services every backend shares: the window and device-context
// tables, creation and destruction, painting state, titles, StretchDIBits and
// the cursor calls, and the choice of backend.
//
// Window and device-context handles are opaque numbers that are never reused
// and never dereferenced: a call names a window only through the tables, so a
// destroyed or made-up handle fails (result 0 or null) instead of reaching
// freed memory. Creation, destruction, painting and titles run on the owning
// thread; StretchDIBits, GetCursorPos and ScreenToClient on any thread.
#include "platform/message_queue.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace zelvor::platform {
namespace {

// Handles are plain numbers cast to the handle type; nothing in this file ever dereferences them,
// only uses them as table keys.
template <class Handle>
Handle makeHandle() {
  return reinterpret_cast<Handle>(newHandleValue());
}

// One mutex guards both maps. A device context holds its own shared_ptr to the window, so the
// Window object outlives DestroyWindow's erase from `windows` until every context is released;
// callers going through a context must therefore check `life`.
struct WindowTable {
  std::mutex mutex;
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::map<HDC, std::shared_ptr<Window>> deviceContexts;
};

// Function-local static: built on first use, with thread-safe initialisation.
WindowTable& table() {
  static WindowTable instance;
  return instance;
}

// Stays null until selectBackend is called, and selectedBackend then falls back to the X11
// backend.
std::atomic<const WindowBackend*> chosenBackend{nullptr};

// Text of the last backend failure, shared by the whole process rather than kept per thread;
// CreateWindowExW fills it when the backend cannot create a window.
struct SystemError {
  std::mutex mutex;
  std::string text;
};

SystemError& systemError() {
  static SystemError instance;
  return instance;
}

// Each call makes a fresh context, so one window may have many at once. The handle is drawn before
// the table lock is taken.
HDC makeDeviceContext(const std::shared_ptr<Window>& window) {
  const HDC dc = makeHandle<HDC>();
  auto& windows = table();
  const std::lock_guard lock(windows.mutex);
  windows.deviceContexts.emplace(dc, window);
  return dc;
}

// Returns whether the context was known; EndPaint ignores that result, and ReleaseDC checks
// ownership before calling this.
bool dropDeviceContext(HDC dc) {
  auto& windows = table();
  const std::lock_guard lock(windows.mutex);
  return windows.deviceContexts.erase(dc) > 0;
}

// A window that is Destroying still counts as live, so calls made from its WM_DESTROY handler keep
// working. Null, unknown and Gone handles all set ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> findLiveWindow(HWND handle) {
  auto window = findWindow(handle);
  if (window && window->life.load() == WindowLife::Gone) window.reset();
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// The client area always starts at 0,0; only its size comes from the window.
RECT clientRect(const Window& window) { return RECT{0, 0, window.width, window.height}; }

// Appends one code point as UTF-8; wchar_t holds UTF-32 here, but UTF-16
// surrogate pairs written by Windows-minded code are joined too.
void appendUtf8(std::string& out, char32_t code) {
  // Unpaired surrogates reach here (toUtf8 has already joined valid pairs) and become U+FFFD, as
  // do values above U+10FFFF, including negative wchar_t values after the unsigned cast.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  // The branch picks the byte count. For example U+00E9 gives 0xC3 0xA9, and U+1F600 takes the
  // last branch and gives F0 9F 98 80.
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// The counter starts at 0x1000 and steps by 0x10. Windows and device contexts draw from this one
// counter, so no HWND made here ever equals an HDC made here.
std::uintptr_t newHandleValue() {
  // Distinct, never zero, never reused while the process lives.
  static std::atomic<std::uintptr_t> next{0x1000};
  return next.fetch_add(0x10);
}

// Also returns windows that are already Gone; the caller decides what a dead window means.
std::shared_ptr<Window> findDeviceContextWindow(HDC dc) {
  auto& windows = table();
  const std::lock_guard lock(windows.mutex);
  const auto found = windows.deviceContexts.find(dc);
  return found == windows.deviceContexts.end() ? nullptr : found->second;
}

// The reservation is a lower bound, because every code unit yields at least one byte. A high
// surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A high surrogate at the end, or one followed by anything else, is passed on alone and
// becomes U+FFFD.
std::string toUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto code = static_cast<char32_t>(static_cast<std::uint32_t>(text[i]));
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
      const auto low = static_cast<char32_t>(static_cast<std::uint32_t>(text[i + 1]));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    appendUtf8(out, code);
  }
  return out;
}

// Each window keeps the backend it was created with, so a later selectBackend only affects new
// windows and GetCursorPos.
const WindowBackend& selectedBackend() {
  const WindowBackend* backend = chosenBackend.load();
  return backend != nullptr ? *backend : x11Backend();
}

void selectBackend(const WindowBackend& backend) { chosenBackend.store(&backend); }

// Unlike findLiveWindow, this sets no last error.
std::shared_ptr<Window> findWindow(HWND handle) {
  if (handle == nullptr) return nullptr;
  auto& windows = table();
  const std::lock_guard lock(windows.mutex);
  const auto found = windows.windows.find(handle);
  return found == windows.windows.end() ? nullptr : found->second;
}

// The area is first clipped to the client rectangle, and an empty result changes nothing. For
// example {-5,-5,0,10} clips to left 0 and right 0 and returns. A new area merges with a pending
// one as a bounding box: {0,0,10,10} plus {5,5,20,20} gives {0,0,20,20}. The queue is woken after
// stateMutex is released.
void invalidateWindow(Window& window, const RECT* rect) {
  RECT area = rect != nullptr ? *rect : clientRect(window);
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, window.width);
  area.bottom = std::min<LONG>(area.bottom, window.height);
  if (area.left >= area.right || area.top >= area.bottom) return;
  {
    const std::lock_guard lock(window.stateMutex);
    if (window.updatePending) {
      RECT& update = window.updateRect;
      update = RECT{std::min(update.left, area.left), std::min(update.top, area.top),
                    std::max(update.right, area.right), std::max(update.bottom, area.bottom)};
    } else {
      window.updateRect = area;
      window.updatePending = true;
    }
  }
  window.queue->wake();
}

// A Destroying window still accepts messages; only Gone refuses them.
bool postWindowMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window.life.load() == WindowLife::Gone) return false;
  window.queue->post(MSG{window.handle, message, wParam, lParam, messageTime(), {}});
  return true;
}

void setLastWindowSystemError(std::string text) {
  auto& error = systemError();
  const std::lock_guard lock(error.mutex);
  error.text = std::move(text);
}

std::string lastWindowSystemError() {
  auto& error = systemError();
  const std::lock_guard lock(error.mutex);
  return error.text;
}

// Shared by CreateWindowExW and the null backend's bare surfaces: registers a
// window whose backend side has been created.
HWND registerWindow(const std::shared_ptr<Window>& window) {
  // The handle is set before the window enters the table, and the queue adopts the window only
  // once it can be found by that handle.
  window->handle = makeHandle<HWND>();
  {
    auto& windows = table();
    const std::lock_guard lock(windows.mutex);
    windows.windows.emplace(window->handle, window);
  }
  window->queue->adopt(window);
  return window->handle;
}

}  // namespace zelvor::platform

using zelvor::platform::findLiveWindow;
using zelvor::platform::Window;
using zelvor::platform::WindowLife;

namespace zelvor::win32 {

// The order is class lookup, backend creation, registration and title, then WM_CREATE. The window
// belongs to the creating thread's queue. If the backend fails, its text goes to
// setLastWindowSystemError and the last error becomes ERROR_IO_DEVICE.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  zelvor::platform::WindowClass windowClass;
  if (!zelvor::platform::findWindowClass(className, windowClass)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const auto& backend = zelvor::platform::selectedBackend();
  std::string error;

  auto window = std::make_shared<Window>();
  window->backend = &backend;
  window->procedure = windowClass.procedure;
  window->whiteBackground = windowClass.whiteBackground;
  window->queue = zelvor::platform::MessageQueue::current();
  window->x = x == CW_USEDEFAULT ? 0 : x;
  window->y = y == CW_USEDEFAULT ? 0 : y;
  // A window without a default size gets Windows' usual start size.
  window->width = width == CW_USEDEFAULT ? 640 : std::max(width, 0);
  // Negative sizes become 0; for example a height of -5 gives 0.
  window->height = height == CW_USEDEFAULT ? 480 : std::max(height, 0);
  if (windowName != nullptr) window->title = windowName;
  if (!backend.create(*window, error)) {
    zelvor::platform::setLastWindowSystemError(error);
    SetLastError(ERROR_IO_DEVICE);
    return nullptr;
  }
  const HWND handle = zelvor::platform::registerWindow(window);
  backend.setTitle(*window, zelvor::platform::toUtf8(window->title));

  // The fields follow CREATESTRUCTW's order, from lpCreateParams to dwExStyle. x and y are passed
  // as given, so the procedure can still see CW_USEDEFAULT even though the window itself stores 0.
  CREATESTRUCTW creation{parameter,  instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
  LRESULT created = 0;
  // The window is already registered here, so both a thrown exception and a result of -1 must
  // destroy it before leaving.
  try {
    created = window->procedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&creation));
  } catch (...) {
    DestroyWindow(handle);
    throw;
  }
  if (created == -1) {
    DestroyWindow(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return handle;
}

// The Alive-to-Destroying exchange lets exactly one call proceed; a second call, including a
// reentrant one from WM_DESTROY, fails. Contexts still open stay in the context table until
// ReleaseDC.
BOOL DestroyWindow(HWND handle) {
  const auto window = zelvor::platform::findWindow(handle);
  auto expected = WindowLife::Alive;
  if (!window || !window->life.compare_exchange_strong(expected, WindowLife::Destroying)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  window->backend->show(*window, false);
  // The window still works during WM_DESTROY: its owner stops whatever draws
  // into it there, so copies must go on succeeding until it returns.
  window->procedure(handle, WM_DESTROY, 0, 0);
  // The last message a window gets, as on Windows.
  window->procedure(handle, WM_NCDESTROY, 0, 0);
  {
    // StretchDIBits and ScreenToClient hold drawMutex while they check `life`, so each of them
    // either finishes before the backend side is destroyed or sees Gone.
    const std::lock_guard lock(window->drawMutex);
    window->backend->destroy(*window);
    window->life.store(WindowLife::Gone);
  }
  {
    auto& windows = zelvor::platform::table();
    const std::lock_guard lock(windows.mutex);
    windows.windows.erase(handle);
  }
  window->queue->forget(handle);
  return TRUE;
}

// Every command except SW_HIDE shows the window, and the result reports the previous visibility.
BOOL ShowWindow(HWND handle, int command) {
  const auto window = findLiveWindow(handle);
  if (!window) return FALSE;
  const bool visible = command != SW_HIDE;
  bool wasVisible = false;
  {
    const std::lock_guard lock(window->stateMutex);
    wasVisible = window->visible;
    window->visible = visible;
  }
  if (visible && !wasVisible) {
    // A window that appears is wholly invalid, background included.
    zelvor::platform::invalidateWindow(*window, nullptr);
    const std::lock_guard lock(window->stateMutex);
    // erasePending copies updatePending, because a zero-sized window invalidates nothing and so
    // needs no erase.
    window->erasePending = window->updatePending;
  }
  window->backend->show(*window, visible);
  return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND handle) {
  const auto window = findLiveWindow(handle);
  if (!window) return FALSE;
  bool pending = false;
  {
    const std::lock_guard lock(window->stateMutex);
    pending = window->updatePending;
  }
  // WM_PAINT goes straight to the procedure on the calling thread, not through the queue.
  if (pending) window->procedure(handle, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
  const auto window = findLiveWindow(handle);
  if (!window) return FALSE;
  zelvor::platform::invalidateWindow(*window, rect);
  // The erase is recorded only when an update is pending; a rectangle that clips to nothing leaves
  // no update to erase.
  if (erase) {
    const std::lock_guard lock(window->stateMutex);
    window->erasePending = window->updatePending;
  }
  return TRUE;
}

// Both flags are cleared under the lock, so any invalidation after this point starts a new update.
// rcPaint stays all zero when nothing was pending.
HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
  const auto window = findLiveWindow(handle);
  if (!window || paint == nullptr) return nullptr;
  *paint = PAINTSTRUCT{};
  bool erase = false;
  {
    const std::lock_guard lock(window->stateMutex);
    if (window->updatePending) paint->rcPaint = window->updateRect;
    erase = window->erasePending;
    window->updatePending = false;
    window->erasePending = false;
  }
  // The procedure gets the paint context itself in WM_ERASEBKGND; a result of 0 means it did not
  // erase, so fErase tells the painter to do it.
  paint->hdc = zelvor::platform::makeDeviceContext(window);
  // fErase tells the painter whether the background still needs erasing.
  if (erase) paint->fErase = window->procedure(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
  return paint->hdc;
}

// The window argument is ignored; only the context in the paint structure is released.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  zelvor::platform::dropDeviceContext(paint->hdc);
  return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
  const auto window = findLiveWindow(handle);
  if (!window || rect == nullptr) return FALSE;
  *rect = zelvor::platform::clientRect(*window);
  return TRUE;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
  const auto window = findLiveWindow(handle);
  if (!window) return FALSE;
  // The text is converted before the lock is taken, and the backend gets the UTF-8 copy after the
  // lock is released.
  std::wstring title = text != nullptr ? text : L"";
  const std::string utf8 = zelvor::platform::toUtf8(title);
  {
    const std::lock_guard lock(window->stateMutex);
    window->title = std::move(title);
  }
  window->backend->setTitle(*window, utf8);
  return TRUE;
}

int GetWindowTextW(HWND handle, LPWSTR text, int capacity) {
  const auto window = findLiveWindow(handle);
  if (!window || text == nullptr || capacity <= 0) return 0;
  const std::lock_guard lock(window->stateMutex);
  // At most capacity - 1 characters are copied and the result is always terminated. For example,
  // title "Hello" with capacity 3 writes "He" and returns 2.
  const auto count = std::min<std::size_t>(window->title.size(), static_cast<std::size_t>(capacity - 1));
  std::copy_n(window->title.begin(), count, text);
  text[count] = L'\0';
  return static_cast<int>(count);
}

// Each call adds a context to the table, and it stays there until ReleaseDC removes it.
HDC GetDC(HWND handle) {
  const auto window = findLiveWindow(handle);
  if (!window) return nullptr;
  return zelvor::platform::makeDeviceContext(window);
}

int ReleaseDC(HWND handle, HDC dc) {
  const auto window = zelvor::platform::findDeviceContextWindow(dc);
  // A context named with the wrong window is neither released nor dropped.
  if (!window || window->handle != handle) return 0;
  zelvor::platform::dropDeviceContext(dc);
  // The context is gone either way; a window destroyed before its context
  // was released reports the late release as a failure.
  return window->life.load() == WindowLife::Gone ? 0 : 1;
}

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  // Uses the selected backend rather than any window's own.
  return zelvor::platform::selectedBackend().cursorPos(*point) ? TRUE : FALSE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
  const auto window = findLiveWindow(handle);
  if (!window || point == nullptr) return FALSE;
  // The window is checked again under drawMutex, because DestroyWindow sets Gone under this same
  // mutex after findLiveWindow has already looked.
  const std::lock_guard lock(window->drawMutex);
  if (window->life.load() == WindowLife::Gone) return FALSE;
  return window->backend->screenToClient(*window, *point) ? TRUE : FALSE;
}

// This may run on any thread. The window is reached through the context, so a context that
// outlived its window ends at the Gone check. planDibCopy judges the request against the window's
// size.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  const auto window = zelvor::platform::findDeviceContextWindow(dc);
  if (!window || bits == nullptr) return 0;
  const std::lock_guard lock(window->drawMutex);
  if (window->life.load() == WindowLife::Gone) return 0;
  const auto copy = zelvor::platform::planDibCopy(window->width, window->height, xDest, yDest, destWidth, destHeight,
                                                  xSrc, ySrc, srcWidth, srcHeight, info, usage, rop);
  if (!copy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto clamp = [](std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
  };
  // The far edges are summed in 64 bits and clamped into LONG, so xDest 2147483000 with destWidth
  // 1000 gives a right edge of INT32_MAX rather than an overflow.
  const RECT destination{xDest, yDest, clamp(std::int64_t{xDest} + destWidth), clamp(std::int64_t{yDest} + destHeight)};
  return window->backend->copyDib(*window, *copy, destination, bits);
}

}  // namespace zelvor::win32
