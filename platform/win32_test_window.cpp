// The test seam on Windows: what tests ask of a window that the system does
// not offer as such, done with the system's own calls on real windows. The
// tests run the same on Linux, where these windows live in memory.
#include "platform/null_window.h"
#include "platform/window_copy.h"

#include <map>
#include <mutex>
#include <utility>

namespace zelvor::null_window {

namespace {

constexpr wchar_t surfaceClassName[] = L"zelvor test surface";

// The copies made to each surface since its last takeBlits; a surface is
// listed from its creation on, so copies to other windows cost one lookup.
struct CopyRecords {
  std::mutex mutex;
  std::map<HWND, std::vector<RECT>> copies;
};

CopyRecords& copyRecords() {
  static CopyRecords records;
  return records;
}

// No background brush: a stray WM_PAINT must not wipe what was copied.
void registerSurfaceClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = surfaceClassName;
    RegisterClassW(&windowClass);
  });
}

}  // namespace

void select() {}

HWND createSurface(int width, int height) {
  registerSurfaceClass();
  HWND const window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, surfaceClassName, L"", WS_POPUP, 0, 0, width,
                                      height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return nullptr;
  // Shown without activation: a window that is never activated stays out of
  // the window manager's hands, so destroying it waits for no manager (Wine
  // waits two seconds for one that is not there).
  ShowWindow(window, SW_SHOWNOACTIVATE);
  // Surfaces start white, as null windows do, without waiting for a paint.
  HDC const dc = GetDC(window);
  RECT const client{0, 0, width, height};
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(window, dc);
  ValidateRect(window, nullptr);
  auto& records = copyRecords();
  std::lock_guard const lock(records.mutex);
  records.copies[window].clear();
  return window;
}

std::vector<std::uint32_t> pixels(HWND window) {
  RECT client{};
  if (!IsWindow(window) || !GetClientRect(window, &client)) return {};
  int const width = client.right;
  int const height = client.bottom;
  if (width <= 0 || height <= 0) return {};

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP const bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return {};
  HDC const memory = CreateCompatibleDC(nullptr);
  HGDIOBJ const previous = SelectObject(memory, bitmap);
  HDC const dc = GetDC(window);
  bool const copied = BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY) != 0;
  ReleaseDC(window, dc);
  GdiFlush();

  std::vector<std::uint32_t> result;
  if (copied) {
    auto const* const first = static_cast<const std::uint32_t*>(bits);
    result.assign(first, first + std::size_t(width) * std::size_t(height));
    for (auto& pixel : result) pixel &= 0x00FFFFFFu;
  }
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return result;
}

std::vector<RECT> takeBlits(HWND window) {
  auto& records = copyRecords();
  std::lock_guard const lock(records.mutex);
  auto const found = records.copies.find(window);
  if (found == records.copies.end()) return {};
  return std::exchange(found->second, {});
}

void setCursorPos(int x, int y) { SetCursorPos(x, y); }

void setClientOrigin(HWND window, int x, int y) {
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  RECT outer{};
  GetWindowRect(window, &outer);
  SetWindowPos(window, nullptr, outer.left + x - origin.x, outer.top + y - origin.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void requestClose(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

}  // namespace zelvor::null_window

namespace zelvor::platform {

namespace {

void noteCopy(HDC dc, const RECT& destination) {
  HWND const window = WindowFromDC(dc);
  auto& records = null_window::copyRecords();
  std::lock_guard const lock(records.mutex);
  if (auto const found = records.copies.find(window); found != records.copies.end()) {
    found->second.push_back(destination);
  }
}

}  // namespace

int copyToWindow(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                 int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  int const rows =
      StretchDIBits(dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, info, usage, rop);
  if (rows > 0) noteCopy(dc, RECT{xDest, yDest, xDest + destWidth, yDest + destHeight});
  return rows;
}

BOOL blitToWindow(HDC dest, int xDest, int yDest, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
  BOOL const copied = BitBlt(dest, xDest, yDest, width, height, source, xSrc, ySrc, rop);
  if (copied) noteCopy(dest, RECT{xDest, yDest, xDest + width, yDest + height});
  return copied;
}

}  // namespace zelvor::platform
