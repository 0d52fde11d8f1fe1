// A first zelvor program: three translucent squares bouncing in a window. Like
// zelvor it is written against the Windows API: on Linux zelvor provides those
// calls, and zelvor::main a main() that calls WinMain.
#include <zelvor/platform/win32.h>
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>

#include <exception>
#include <memory>
#include <vector>

using namespace zelvor::win32;

namespace {

constexpr int width = 480, height = 320, side = 80;

// What the window owns between WM_CREATE and WM_DESTROY. The Screen draws on
// a render thread of its own; the squares move only in its frame callback.
struct Square {
  std::shared_ptr<zelvor::FillRectSprite> sprite;
  int dx, dy;
};
HDC dc;
std::unique_ptr<zelvor::Screen> screen;
std::vector<Square> squares;

// Runs once per frame on the render thread. Moving a sprite marks the area it
// leaves and the area it enters: the next frame redraws only those bands.
bool moveSquares(zelvor::Screen&) {
  for (Square& square : squares) {
    int const x = square.sprite->getX(), y = square.sprite->getY();
    if (x + square.dx < 0 || x + square.dx + side > width) square.dx = -square.dx;
    if (y + square.dy < 0 || y + square.dy + side > height) square.dy = -square.dy;
    square.sprite->setPosition(x + square.dx, y + square.dy);
  }
  return false;  // true would remove the callback
}

void createScene(HWND window) {
  dc = GetDC(window);
  screen = std::make_unique<zelvor::Screen>(dc, width, height);
  // A white background at the lowest priority, then red, green and blue
  // squares at three quarters opacity, so that where they overlap they mix.
  screen->createFillRectSprite(0, {0, 0, width, height}, 0, {zelvor::Rgb, {255, 255, 255, 0}})->show();
  zelvor::Colour const colours[] = {
      {zelvor::Rgb, {230, 40, 40, 0}}, {zelvor::Rgb, {40, 180, 60, 0}}, {zelvor::Rgb, {40, 80, 230, 0}}};
  for (int i = 0; i < 3; ++i) {
    int const x = 40 + 120 * i, y = 30 + 60 * i;
    auto sprite = screen->createFillRectSprite(i + 1, {x, y, x + side, y + side}, i + 1, colours[i]);
    sprite->setOpacity(192);
    sprite->show();
    squares.push_back({sprite, 2 + i, 3 - i});
  }
  screen->addFrameCallback(moveSquares);
  screen->start();
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      try {
        createScene(window);
        return 0;
      } catch (const std::exception&) {
        return -1;  // CreateWindowExW then fails
      }
    case WM_PAINT:
      screen->invalidateAll();  // the render thread paints: ask it for a full frame
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_DESTROY:
      screen.reset();  // stops the render thread before the device context goes
      squares.clear();
      ReleaseDC(window, dc);
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"BouncingSquares";
  if (RegisterClassW(&windowClass) == 0) return 1;
  DWORD const style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT outer{0, 0, width, height};
  AdjustWindowRectEx(&outer, style, FALSE, 0);
  HWND const window =
      CreateWindowExW(0, L"BouncingSquares", L"Bouncing squares", style, CW_USEDEFAULT, CW_USEDEFAULT,
                      outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, showCommand);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
