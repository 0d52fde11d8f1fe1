// The window and graphics services on the null backend: message order,
// paints, timers, titles, the cursor, StretchDIBits' row mapping and
// clipping, and what happens to calls on destroyed windows. Runs on the test
// thread plus the helper threads a test starts itself.
#include "copy_clipping_cases.h"
#include "platform/null_window.h"
#include "platform/win32.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace zelvor::win32;

namespace {

using namespace std::chrono_literals;

// What the test window procedure saw, in order, and how it answers.
struct ProcedureLog {
  // Only messages that isLogged accepts are recorded, in arrival order; windows[i] is the handle
  // that messages[i] arrived for.
  std::vector<UINT> messages;
  std::vector<HWND> windows;
  // Returned from WM_CREATE; a test sets -1 to make CreateWindowExW fail and destroy the new
  // window.
  LRESULT createResult = 0;
  // The lpCreateParams that CreateWindowExW received, copied out of the CREATESTRUCTW so a test
  // can compare it with the pointer it passed in.
  LPVOID createParameter = nullptr;
  // When false, WM_PAINT returns 0 without reaching DefWindowProcW, so the invalid region is never
  // validated and the paint keeps coming.
  bool validatePaint = true;
  int quitCodeOnDestroy = -1;  // -1: no PostQuitMessage
  // Set to false and then true by create() around CreateWindowExW, so WM_CREATE can tell whether
  // it arrived while creation was still running.
  bool creationReturned = false;
  bool createSeenBeforeReturn = false;
};
// Global because the window procedure is a plain function with no context pointer; SetUp resets it
// before each test.
ProcedureLog logged;

constexpr wchar_t testClassName[] = L"Zelvor window test class";

// Filters out everything else the default procedure may see, so tests compare exact sequences;
// values from 0x0400 up are the private messages the tests post themselves.
bool isLogged(UINT message) {
  return message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY || message == WM_PAINT ||
         message == WM_CLOSE || message == WM_ERASEBKGND || message >= 0x0400;
}

LRESULT CALLBACK testProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (isLogged(message)) {
    logged.messages.push_back(message);
    logged.windows.push_back(window);
  }
  switch (message) {
    case WM_CREATE:
      // True when WM_CREATE runs inside CreateWindowExW, because create() only sets
      // creationReturned after the call comes back.
      logged.createSeenBeforeReturn = !logged.creationReturned;
      // For WM_CREATE the lParam points at the CREATESTRUCTW built from the CreateWindowExW
      // arguments.
      logged.createParameter = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
      return logged.createResult;
    case WM_DESTROY:
      // Only codes of zero or more post a quit, so the default of -1 leaves the message loop
      // running after a window is destroyed.
      if (logged.quitCodeOnDestroy >= 0) PostQuitMessage(logged.quitCodeOnDestroy);
      return 0;
    case WM_PAINT:
      if (!logged.validatePaint) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
    // Answered here with 0 rather than passed on; it is still logged above, which is how the paint
    // test sees its order.
    case WM_ERASEBKGND: return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Every test starts with the null backend selected, the shared class registered and an empty log,
// and its windows from create() are destroyed and the queue drained afterwards.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come first, so every later window and graphics call in the test goes to the null
    // backend.
    zelvor::null_window::select();
    // Registered once per process: the class outlives each test, and a second RegisterClassW with
    // the same name fails with ERROR_CLASS_ALREADY_EXISTS.
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.style = CS_HREDRAW | CS_VREDRAW;
      windowClass.lpfnWndProc = testProcedure;
      windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      windowClass.lpszClassName = testClassName;
      return RegisterClassW(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    // Reset after registration, so nothing from an earlier test leaks into this one's message log
    // or answers.
    logged = ProcedureLog{};
  }

  void TearDown() override {
    // DestroyWindow on a window the test already destroyed just returns FALSE, so the list needs
    // no pruning unless a test depends on that not happening.
    for (HWND window : created) DestroyWindow(window);
    // Leave no quit request or stray message behind for the next test.
    PostQuitMessage(0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    }
  }

  // Wraps CreateWindowExW for the shared class with the title "Zelvor" and records each successful
  // window for TearDown.
  HWND create(int width = 200, int height = 100, LPVOID parameter = nullptr) {
    logged.creationReturned = false;
    const HWND window = CreateWindowExW(0, testClassName, L"Zelvor", WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT, width,
                                        height, nullptr, nullptr, nullptr, parameter);
    logged.creationReturned = true;
    // A failed creation returns null and is not tracked, so TearDown never calls DestroyWindow on
    // it.
    if (window != nullptr) created.push_back(window);
    return window;
  }

  // The next message, dispatched; fails the test instead of blocking forever
  // when nothing arrives within a second.
  MSG pump() {
    // A thread timer with no callback; if nothing else is queued within a second, its WM_TIMER is
    // what GetMessageW returns and the check below fails the test.
    const UINT_PTR guard = SetTimer(nullptr, 0, 1000, nullptr);
    MSG message{};
    EXPECT_GT(GetMessageW(&message, nullptr, 0, 0), 0);
    // Killed before dispatch so the guard never fires in a later call.
    KillTimer(nullptr, guard);
    EXPECT_FALSE(message.message == WM_TIMER && message.wParam == guard) << "no message within a second";
    DispatchMessageW(&message);
    return message;
  }

  // True when the queue holds nothing that outranks a due timer: posted
  // messages, a quit request and paints all come before WM_TIMER.
  bool queueIdle() {
    // A 10 ms thread timer serves as the baseline: if GetMessageW hands back this probe first,
    // nothing of higher priority was waiting.
    const UINT_PTR probe = SetTimer(nullptr, 0, 10, nullptr);
    MSG message{};
    // Whatever is fetched here is consumed without being dispatched, so a test should call this
    // only when it expects the queue to be empty.
    GetMessageW(&message, nullptr, 0, 0);
    KillTimer(nullptr, probe);
    return message.message == WM_TIMER && message.wParam == probe;
  }

  // Windows made through create(), for TearDown to destroy.
  std::vector<HWND> created;
};

// ---------------------------------------------------------------- classes

TEST_F(WindowTest, RegisteringAClassTwiceOrWithoutProcedureFails) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = testProcedure;
  windowClass.lpszClassName = testClassName;
  // The same name SetUp already registered, so this is a duplicate.
  EXPECT_EQ(RegisterClassW(&windowClass), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  windowClass.lpszClassName = L"Zelvor class without procedure";
  // A fresh name, but no window procedure, which registration refuses; a null WNDCLASSW is refused
  // too.
  windowClass.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassW(&windowClass), 0);
  EXPECT_EQ(RegisterClassW(nullptr), 0);
}

// The names the program asks for give one shared object each time; any other
// name gives none rather than passing for one of them (a class given another
// brush must not be painted white). What the brush paints is checked against
// a real X server.
TEST_F(WindowTest, OnlyTheWhiteBrushAndTheArrowCursorAreStock) {
  const HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  EXPECT_NE(white, nullptr);
  // A second request returns the identical handle, not a new object.
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
  // Other stock indices, including a negative one, give null.
  for (int other : {1, 4, 5, -1}) EXPECT_EQ(GetStockObject(other), nullptr) << "stock object " << other;

  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, nullptr);
  // As with the brush, repeated loads give the same handle, which must differ from the brush's.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(static_cast<const void*>(arrow), static_cast<const void*>(white));
  // Other resource identifiers, including 0, load no cursor.
  for (std::uintptr_t other : {32513u, 32514u, 0u}) {
    EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(other)), nullptr) << "cursor " << other;
  }
}

TEST_F(WindowTest, TheClientAreaIsTheAdjustedRectangle) {
  // AdjustWindowRectEx grows the 800 by 600 client rectangle to the outer window size for these
  // styles; the window made at that outer size must report exactly 800 by 600 as its client area.
  RECT rect{0, 0, 800, 600};
  ASSERT_TRUE(AdjustWindowRectEx(&rect, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, FALSE, 0));
  const HWND window = create(rect.right - rect.left, rect.bottom - rect.top);
  ASSERT_NE(window, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
}

TEST_F(WindowTest, CreatingAWindowOfAnUnknownClassFails) {
  // The class name was never registered, so creation returns null and sets the last error.
  EXPECT_EQ(CreateWindowExW(0, L"No such class", L"Zelvor", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

// ---------------------------------------------------------- message order

TEST_F(WindowTest, WmCreateArrivesInsideCreationWithTheNewHandle) {
  // Its address goes through CreateWindowExW's last argument and must come back unchanged as
  // lpCreateParams.
  int parameter = 0;
  const HWND window = create(200, 100, &parameter);
  ASSERT_NE(window, nullptr);
  // Only WM_CREATE passes isLogged during creation.
  ASSERT_EQ(logged.messages, std::vector<UINT>{WM_CREATE});
  EXPECT_TRUE(logged.createSeenBeforeReturn);
  EXPECT_EQ(logged.windows[0], window);
  EXPECT_EQ(logged.createParameter, &parameter);
}

TEST_F(WindowTest, MinusOneFromWmCreateDestroysTheWindow) {
  // Makes the procedure reject creation from inside WM_CREATE.
  logged.createResult = -1;
  const HWND window = create();
  EXPECT_EQ(window, nullptr);
  // Creation still sent WM_CREATE, and the rejected window is torn down with WM_DESTROY and
  // WM_NCDESTROY before CreateWindowExW returns null.
  EXPECT_EQ(logged.messages, (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  RECT client{};
  // The handle seen in WM_CREATE no longer names a window.
  EXPECT_FALSE(GetClientRect(logged.windows[0], &client));
  EXPECT_TRUE(queueIdle());
}

TEST_F(WindowTest, UpdateWindowPaintsAtOnceAfterShowing) {
  const HWND window = create();
  ShowWindow(window, SW_SHOWDEFAULT);
  // Drops whatever showing the window logged, leaving only what UpdateWindow sends.
  logged.messages.clear();
  ASSERT_TRUE(UpdateWindow(window));
  // Sent, not queued: the paint ran before UpdateWindow returned, erase first.
  EXPECT_EQ(logged.messages, (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_TRUE(queueIdle());

  logged.messages.clear();
  UpdateWindow(window);  // nothing invalid: nothing sent
  EXPECT_TRUE(logged.messages.empty());
}

TEST_F(WindowTest, PaintKeepsComingUntilValidated) {
  const HWND window = create();
  // With validation off, each WM_PAINT leaves the whole client invalid.
  logged.validatePaint = false;
  ASSERT_TRUE(InvalidateRect(window, nullptr, FALSE));
  EXPECT_EQ(pump().message, static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(pump().message, static_cast<UINT>(WM_PAINT));
  logged.validatePaint = true;
  // This third paint goes through DefWindowProcW and validates, after which no paint remains
  // queued.
  EXPECT_EQ(pump().message, static_cast<UINT>(WM_PAINT));
  EXPECT_TRUE(queueIdle());
}

TEST_F(WindowTest, BeginPaintReportsTheClippedUnionOfInvalidRectangles) {
  const HWND window = create(200, 100);
  // With a 200 by 100 client the union is left min(10,150)=10, top min(20,5)=5, right
  // max(30,260)=260 clipped to 200, and bottom max(40,25)=40.
  const RECT first{10, 20, 30, 40};
  const RECT second{150, 5, 260, 25};  // runs past the right edge
  InvalidateRect(window, &first, FALSE);
  InvalidateRect(window, &second, FALSE);
  // Wholly outside the client, so it adds nothing to the union.
  const RECT outside{300, 300, 400, 400};
  InvalidateRect(window, &outside, FALSE);

  PAINTSTRUCT paint{};
  ASSERT_NE(BeginPaint(window, &paint), nullptr);
  EXPECT_EQ(paint.rcPaint.left, 10);
  EXPECT_EQ(paint.rcPaint.top, 5);
  EXPECT_EQ(paint.rcPaint.right, 200);
  EXPECT_EQ(paint.rcPaint.bottom, 40);
  // Every InvalidateRect here passed FALSE, so no erase is requested.
  EXPECT_FALSE(paint.fErase);
  EXPECT_TRUE(EndPaint(window, &paint));
  EXPECT_TRUE(queueIdle());
}

TEST_F(WindowTest, PostedMessagesComeBeforePaintsInPostingOrder) {
  const HWND window = create();
  // Invalidated before the posts, yet the posts are fetched first.
  InvalidateRect(window, nullptr, FALSE);
  PostMessageW(window, 0x0401, 1, 0);
  PostMessageW(window, 0x0402, 2, 0);
  EXPECT_EQ(pump().message, 0x0401u);
  EXPECT_EQ(pump().message, 0x0402u);
  EXPECT_EQ(pump().message, static_cast<UINT>(WM_PAINT));
}

TEST_F(WindowTest, ClosingRunsCloseDestroyAndQuit) {
  const HWND window = create();
  logged.quitCodeOnDestroy = 7;
  logged.messages.clear();
  // Simulates the user closing the window; the default handling of WM_CLOSE destroys it, and
  // WM_DESTROY then posts quit code 7.
  zelvor::null_window::requestClose(window);

  MSG message{};
  int loops = 0;
  BOOL result = 0;
  // The loop stops at the WM_QUIT (result 0) or after ten dispatched messages; loops++ is only
  // evaluated when GetMessageW returned a message, and if the cap is reached result stays
  // positive, so the check below fails rather than the test hanging.
  while ((result = GetMessageW(&message, nullptr, 0, 0)) > 0 && loops++ < 10) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  // The quit code from PostQuitMessage comes back in wParam.
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(logged.messages, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  RECT client{};
  EXPECT_FALSE(GetClientRect(window, &client));
}

TEST_F(WindowTest, DestroyingDropsTheWindowsPendingMessagesAndPaints) {
  const HWND window = create();
  // Both a posted message and a pending paint belong to the window when it is destroyed; neither
  // may reach the queue afterwards.
  PostMessageW(window, 0x0401, 0, 0);
  InvalidateRect(window, nullptr, FALSE);
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(queueIdle());
}

TEST_F(WindowTest, APostFromAnotherThreadWakesTheWaitingLoop) {
  const HWND window = create();
  // Many rounds, so that a post landing between the queue check and the wait
  // would be caught losing its wake-up.
  for (int round = 0; round < 200; ++round) {
    // A new thread each round, so the post lands sometimes before and sometimes after GetMessageW
    // starts waiting; round % 16 keeps the message number between 0x0400 and 0x040F.
    std::thread poster([window, round] { PostMessageW(window, 0x0400 + (round % 16), round, 0); });
    MSG message{};
    ASSERT_GT(GetMessageW(&message, nullptr, 0, 0), 0);
    // wParam carries the round, so a message left over from an earlier round would show up here.
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(round));
    poster.join();
  }
}

// ------------------------------------------------------------------ timers

struct TimerCalls {
  // One entry per callback call in each vector, in call order, so index i of every vector
  // describes the same call.
  std::vector<HWND> windows;
  std::vector<UINT> messages;
  std::vector<UINT_PTR> ids;
  std::vector<std::chrono::steady_clock::time_point> times;
};
// Global because a TIMERPROC gets no context pointer; each timer test resets it before setting its
// timers.
TimerCalls timerCalls;

// The last argument, the time, is ignored; the arrival time is taken from steady_clock instead.
void CALLBACK recordTimer(HWND window, UINT message, UINT_PTR id, DWORD) {
  timerCalls.windows.push_back(window);
  timerCalls.messages.push_back(message);
  timerCalls.ids.push_back(id);
  timerCalls.times.push_back(std::chrono::steady_clock::now());
}

// How many times the calling thread has gone to sleep of its own accord.
long threadSleeps() {
  // RUSAGE_THREAD counts only the calling thread, and ru_nvcsw counts voluntary context switches,
  // meaning times the thread blocked.
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST_F(WindowTest, TimerCallbacksRunFromDispatchRoughlyEveryPeriodWhileTheLoopSleeps) {
  const HWND window = create();
  timerCalls = TimerCalls{};
  const auto start = std::chrono::steady_clock::now();
  // Taken before the timer exists, so only the waits in the loop below are counted.
  const long sleepsBefore = threadSleeps();
  // A window timer with id 0 and a 40 ms period whose WM_TIMER dispatch calls recordTimer.
  ASSERT_NE(SetTimer(window, 0, 40, recordTimer), 0u);

  // Nothing else is queued, so every message must be the timer's, and dispatching it is what calls
  // recordTimer.
  while (timerCalls.ids.size() < 4) {
    MSG message{};
    ASSERT_GT(GetMessageW(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    DispatchMessageW(&message);
  }
  const long sleeps = threadSleeps() - sleepsBefore;

  EXPECT_EQ(timerCalls.windows, std::vector<HWND>(4, window));
  EXPECT_EQ(timerCalls.messages, std::vector<UINT>(4, WM_TIMER));
  EXPECT_EQ(timerCalls.ids, std::vector<UINT_PTR>(4, 0));
  // Never early; four periods take at least 160 ms.
  EXPECT_GE(timerCalls.times[0] - start, 40ms);
  for (std::size_t i = 1; i < timerCalls.times.size(); ++i)
    EXPECT_GE(timerCalls.times[i] - timerCalls.times[i - 1], 40ms);
  // A loop that sleeps until each deadline goes to sleep about once per
  // timer; one that spins never sleeps, and one that polls sleeps many times.
  EXPECT_GE(sleeps, 4) << "the message loop spins while it waits for a timer";
  EXPECT_LE(sleeps, 16) << "the message loop wakes up before the timer is due";
}

TEST_F(WindowTest, KilledAndDestroyedWindowsTimersStop) {
  const HWND first = create();
  const HWND second = create();
  timerCalls = TimerCalls{};
  // Each timer has a 10 ms period, so either would be due by the time of the sleep below.
  SetTimer(first, 1, 10, recordTimer);
  SetTimer(second, 2, 10, recordTimer);
  EXPECT_TRUE(KillTimer(first, 1));
  // A timer already killed cannot be killed again.
  EXPECT_FALSE(KillTimer(first, 1));
  DestroyWindow(second);
  // Destroying the window removed its timer, and a destroyed window takes no new one.
  EXPECT_EQ(SetTimer(second, 3, 10, recordTimer), 0u);
  EXPECT_FALSE(KillTimer(second, 2));

  // 30 ms gives any timer that survived time to fall due before the 10 ms probe in queueIdle is
  // set.
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(queueIdle());
  EXPECT_TRUE(timerCalls.ids.empty());
}

TEST_F(WindowTest, SettingATimerAgainReplacesIt) {
  const HWND window = create();
  timerCalls = TimerCalls{};
  // Same window and id: the second call must replace the 10-second timer, or pump's one-second
  // guard fails the test before any callback runs.
  SetTimer(window, 5, 10000, recordTimer);
  SetTimer(window, 5, 10, recordTimer);  // must not wait ten seconds
  while (timerCalls.ids.empty()) pump();
  // Exactly one call, with id 5, shows only the replacement fired.
  EXPECT_EQ(timerCalls.ids, std::vector<UINT_PTR>{5});
}

// ------------------------------------------------------------------ titles

TEST_F(WindowTest, TitlesRoundTripIncludingNonAscii) {
  const HWND window = create();
  wchar_t buffer[64];
  // The title from create(); the count returned leaves out the terminator.
  ASSERT_EQ(GetWindowTextW(window, buffer, 64), 6);
  EXPECT_EQ(std::wstring(buffer), L"Zelvor");

  const std::wstring title = L"Zelvor - 59.94 (fps) \u00e9\u4e2d\U0001F600";
  ASSERT_TRUE(SetWindowTextW(window, title.c_str()));
  ASSERT_EQ(GetWindowTextW(window, buffer, 64), static_cast<int>(title.size()));
  EXPECT_EQ(std::wstring(buffer), title);

  // A short buffer gets the start of the title, terminated.
  ASSERT_EQ(GetWindowTextW(window, buffer, 4), 3);
  EXPECT_EQ(std::wstring(buffer), L"Zel");
  // A zero-length buffer gets nothing and returns 0.
  EXPECT_EQ(GetWindowTextW(window, buffer, 0), 0);
}

// ------------------------------------------------------------------ cursor

TEST_F(WindowTest, CursorPositionsConvertToClientCoordinatesAlsoOutside) {
  // The client position is set directly through the null backend, so each case fixes where the
  // client origin lies on screen.
  const HWND window = create(800, 600);
  struct Case {
    POINT origin;
    POINT screen;
    POINT client;
  };
  // Client coordinates are screen minus origin, including outside the window: for example 20-100 =
  // -80 and 10-50 = -40, or 0-(-30) = 30.
  const Case cases[] = {
      {{100, 50}, {500, 350}, {400, 300}},    // inside
      {{100, 50}, {100, 50}, {0, 0}},         // the client origin
      {{100, 50}, {20, 10}, {-80, -40}},      // left of and above the window
      {{100, 50}, {1200, 900}, {1100, 850}},  // right of and below
      {{-30, -20}, {0, 0}, {30, 20}},         // window partly off screen
      {{-30, -20}, {-50, -60}, {-20, -40}},   // negative screen position
  };
  for (const Case& test : cases) {
    zelvor::null_window::setClientOrigin(window, test.origin.x, test.origin.y);
    // The cursor is placed through the null backend, and GetCursorPos must read the same screen
    // point back.
    zelvor::null_window::setCursorPos(test.screen.x, test.screen.y);
    POINT point{};
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, test.screen.x);
    EXPECT_EQ(point.y, test.screen.y);
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, test.client.x) << "screen " << test.screen.x << "," << test.screen.y;
    EXPECT_EQ(point.y, test.client.y) << "screen " << test.screen.x << "," << test.screen.y;
  }
}

// ----------------------------------------------------------- StretchDIBits

constexpr std::uint32_t white = 0x00FFFFFF;

// A 32-bit BI_RGB bitmap whose every pixel names its memory row and column,
// with a junk fourth byte that must not reach the window.
struct Dib {
  // Filled in by the constructor as a 32-bit BI_RGB header for width by rows pixels.
  BITMAPINFO info{};
  std::vector<std::uint32_t> bits;

  Dib(int width, int rows, bool bottomUp) : bits(static_cast<std::size_t>(width) * rows) {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative biHeight marks the bitmap as top-down, so memory row 0 is its top row; a positive
    // one makes memory row 0 the bottom row.
    info.bmiHeader.biHeight = bottomUp ? rows : -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Four bytes per 32-bit pixel.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bits.size() * 4);
    for (int row = 0; row < rows; ++row) {
      // For example row 2, column 7 is stored as 0xA5002007; the window must show 0x2007, so the
      // 0xA5 fourth byte must be dropped.
      for (int column = 0; column < width; ++column) bits[row * width + column] = 0xA5000000u | pixel(row, column);
    }
  }
  // The row goes into the bits from 12 upward and the column into the low 12 bits.
  static std::uint32_t pixel(int row, int column) { return static_cast<std::uint32_t>(row) << 12 | column; }
};

// The Screen's call: band-image memory row r must land on client row
// bandTop + r, columns unchanged, and nothing else may change.
TEST_F(WindowTest, TheScreensBandCopyPutsBandRowsOnClientRows) {
  // bandRows is the height of the band image, bandTop the client row its memory row 0 belongs on,
  // and rect the client area to copy.
  struct Case {
    int width, height, bandRows, bandTop;
    RECT rect;
  };
  // In the first case ySrc = 30 - 20 + 1 = 11 and the height is 20 - 30 = -10; conventionRow then
  // gives bottom-up memory row 11 - 10 - 1 + k = k on client row 20 + k.
  const Case cases[] = {
      {800, 600, 10, 20, {0, 20, 800, 30}},     // the worked example: source y 11, height -10
      {800, 600, 10, 0, {0, 0, 800, 10}},       // first band
      {800, 600, 10, 590, {0, 590, 800, 600}},  // last band
      {800, 600, 10, 40, {13, 42, 377, 47}},    // a dirty part of a band
      {800, 600, 10, 40, {799, 49, 800, 50}},   // one pixel, bottom right of the band
      {37, 23, 4, 20, {0, 20, 37, 23}},         // a short last band: the image has more rows than the client
      {8192, 4, 1, 3, {100, 3, 8000, 4}},       // one-row bands
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "band top " << test.bandTop << " rect " << test.rect.left << "," << test.rect.top
                                    << "," << test.rect.right << "," << test.rect.bottom);
    const HWND window = zelvor::null_window::createSurface(test.width, test.height);
    const HDC dc = GetDC(window);
    // The band image is bottom-up and as wide as the client.
    const Dib band(test.width, test.bandRows, true);
    const RECT& rect = test.rect;
    const int rows = StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rect.left,
                                   rect.bottom - test.bandTop + 1, rect.right - rect.left, rect.top - rect.bottom,
                                   band.bits.data(), &band.info, DIB_RGB_COLORS, SRCCOPY);
    // The return value is the number of rows copied, which is the full height of the rectangle
    // here.
    EXPECT_EQ(rows, rect.bottom - rect.top);

    const auto pixels = zelvor::null_window::pixels(window);
    for (int y = 0; y < test.height; ++y) {
      for (int x = 0; x < test.width; ++x) {
        const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        // Pixels inside the rectangle must show band row y - bandTop in the same column, without
        // the junk byte; everything else stays white.
        const std::uint32_t expected = inside ? Dib::pixel(y - test.bandTop, x) : white;
        ASSERT_EQ(pixels[y * test.width + x], expected) << "client pixel " << x << "," << y;
      }
    }
    // takeBlits returns the rectangles copied since the last take; the second, empty, take below
    // shows that taking clears them.
    const auto blits = zelvor::null_window::takeBlits(window);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].left, rect.left);
    EXPECT_EQ(blits[0].top, rect.top);
    EXPECT_EQ(blits[0].right, rect.right);
    EXPECT_EQ(blits[0].bottom, rect.bottom);
    EXPECT_TRUE(zelvor::null_window::takeBlits(window).empty());
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
}

// The memory row shown on destination row k, as the layer's convention words
// it: positive heights take rows ySrc .. ySrc+h-1, negative ones -n take rows
// ySrc-n-1 .. ySrc-2; a bottom-up bitmap shows a positive range highest row
// first and a negative one lowest first; a top-down bitmap the other way.
int conventionRow(bool bottomUp, int ySrc, int srcHeight, int k) {
  // For example a bottom-up bitmap with ySrc 3 and height 4 shows rows 6, 5, 4 and 3, while a
  // top-down one shows rows 3 to 6 in order.
  if (srcHeight > 0) return bottomUp ? ySrc + srcHeight - 1 - k : ySrc + k;
  const int n = -srcHeight;
  // For example ySrc 12 and height -6 give bottom-up rows 12 - 6 - 1 + k, that is 5 to 10, and
  // top-down rows 12 - 2 - k, that is 10 down to 5.
  return bottomUp ? ySrc - n - 1 + k : ySrc - 2 - k;
}

TEST_F(WindowTest, StretchDIBitsFollowsTheRowConventionAndClips) {
  // Sizes shared with the cases in copy_clipping_cases.h, so the cases' clipping lines up with
  // this client and bitmap.
  constexpr int clientWidth = zelvor::testing::copyClientWidth;
  constexpr int clientHeight = zelvor::testing::copyClientHeight;
  constexpr int bitmapWidth = zelvor::testing::copySourceWidth;
  constexpr int bitmapRows = zelvor::testing::copySourceRows;
  struct Case {
    const char* what;
    int xDest, yDest, width, height, xSrc, ySrc, srcHeight;
  };
  // The clipping cases BitBlt meets too, the right way up, and mirrored
  // copies, which only StretchDIBits makes.
  std::vector<Case> cases;
  for (const auto& c : zelvor::testing::copyClippingCases) {
    // The source height is the positive destination height, giving the unmirrored copy of each
    // clipping case.
    cases.push_back({c.what, c.xDest, c.yDest, c.width, c.height, c.xSrc, c.ySrc, c.height});
  }
  cases.insert(cases.end(), {
                                {"mirrored inner rectangle", 5, 7, 10, 6, 3, 12, -6},
                                {"mirrored whole bitmap", 0, 0, 24, 16, 0, 17, -16},
                                {"mirrored, past the client's bottom", 10, 26, 8, 8, 1, 10, -8},
                                {"mirrored source running off the bitmap", 0, 0, 10, 10, 18, 6, -10},
                                {"mirrored source of one row at the bottom", 3, 3, 5, 1, 0, 2, -1},
                            });
  // Every case runs against both a bottom-up and a top-down bitmap, whose convention rows differ.
  for (const bool bottomUp : {true, false}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(testing::Message() << test.what << (bottomUp ? ", bottom-up" : ", top-down"));
      const HWND window = zelvor::null_window::createSurface(clientWidth, clientHeight);
      const HDC dc = GetDC(window);
      const Dib dib(bitmapWidth, bitmapRows, bottomUp);
      // The source width always equals the destination width, since stretching is refused.
      const int rows = StretchDIBits(dc, test.xDest, test.yDest, test.width, test.height, test.xSrc, test.ySrc,
                                     test.width, test.srcHeight, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);

      // An independent per-pixel model: every destination pixel whose source
      // lies in the bitmap and which lies on the client shows that source.
      std::vector<std::uint32_t> expected(clientWidth * clientHeight, white);
      // Marks destination rows that received at least one pixel, because the return value counts
      // those rows.
      std::vector<bool> rowCopied(test.height, false);
      for (int k = 0; k < test.height; ++k) {
        const int sourceRow = conventionRow(bottomUp, test.ySrc, test.srcHeight, k);
        const int y = test.yDest + k;
        // A row that maps outside the bitmap or lies off the client is skipped whole, and columns
        // are clipped the same way below.
        if (sourceRow < 0 || sourceRow >= bitmapRows || y < 0 || y >= clientHeight) continue;
        for (int j = 0; j < test.width; ++j) {
          const int sourceColumn = test.xSrc + j;
          const int x = test.xDest + j;
          if (sourceColumn < 0 || sourceColumn >= bitmapWidth || x < 0 || x >= clientWidth) continue;
          expected[y * clientWidth + x] = Dib::pixel(sourceRow, sourceColumn);
          rowCopied[k] = true;
        }
      }
      // The count of rows copied must match the model.
      EXPECT_EQ(rows, std::count(rowCopied.begin(), rowCopied.end(), true));
      const auto pixels = zelvor::null_window::pixels(window);
      for (int i = 0; i < clientWidth * clientHeight; ++i) {
        ASSERT_EQ(pixels[i], expected[i]) << "client pixel " << i % clientWidth << "," << i / clientWidth;
      }
      ReleaseDC(window, dc);
      DestroyWindow(window);
    }
  }
}

// Each case changes one thing from a valid 8 by 8 copy; every one must return 0 and draw nothing.
TEST_F(WindowTest, StretchDIBitsRejectsWhatItDoesNotDo) {
  const HWND window = zelvor::null_window::createSurface(16, 16);
  const HDC dc = GetDC(window);
  const Dib good(8, 8, true);
  struct Case {
    const char* what;
    int destWidth, destHeight, srcWidth, srcHeight;
    int bitCount;
    DWORD compression;
    LONG biWidth, biHeight;
    UINT usage;
    DWORD rop;
    bool noBits;
    bool noInfo;
  };
  const Case cases[] = {
      {"stretching wider", 8, 8, 4, 8, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"stretching taller", 8, 8, 8, 4, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"mirrored columns", 8, 8, -8, 8, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"negative destination height", 8, -8, 8, -8, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"empty destination", 0, 8, 0, 8, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"24-bit pixels", 8, 8, 8, 8, 24, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"compressed", 8, 8, 8, 8, 32, 3, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"zero-width bitmap", 8, 8, 8, 8, 32, BI_RGB, 0, 8, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"zero-height bitmap", 8, 8, 8, 8, 32, BI_RGB, 8, 0, DIB_RGB_COLORS, SRCCOPY, false, false},
      {"palette colours", 8, 8, 8, 8, 32, BI_RGB, 8, 8, 1, SRCCOPY, false, false},
      {"another raster operation", 8, 8, 8, 8, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, 0x00EE0086, false, false},
      {"no bits", 8, 8, 8, 8, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, true, false},
      {"no description", 8, 8, 8, 8, 32, BI_RGB, 8, 8, DIB_RGB_COLORS, SRCCOPY, false, true},
  };
  for (const Case& test : cases) {
    // Starts from the valid header, so only the fields the case sets differ.
    BITMAPINFO info = good.info;
    info.bmiHeader.biBitCount = static_cast<WORD>(test.bitCount);
    info.bmiHeader.biCompression = test.compression;
    info.bmiHeader.biWidth = test.biWidth;
    info.bmiHeader.biHeight = test.biHeight;
    EXPECT_EQ(
        StretchDIBits(dc, 0, 0, test.destWidth, test.destHeight, 0, 0, test.srcWidth, test.srcHeight,
                      test.noBits ? nullptr : good.bits.data(), test.noInfo ? nullptr : &info, test.usage, test.rop),
        0)
        << test.what;
  }
  // None of the refused calls touched a pixel or recorded a blit.
  EXPECT_EQ(zelvor::null_window::pixels(window), std::vector<std::uint32_t>(16 * 16, white));
  EXPECT_TRUE(zelvor::null_window::takeBlits(window).empty());
  // A null device context is refused as well.
  EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 8, 8, 0, 0, 8, 8, good.bits.data(), &good.info, DIB_RGB_COLORS, SRCCOPY), 0);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST_F(WindowTest, APaintDeviceContextCopiesToo) {
  const HWND window = create(8, 8);
  InvalidateRect(window, nullptr, FALSE);
  PAINTSTRUCT paint{};
  // The paint device context must accept copies like the one from GetDC.
  const HDC dc = BeginPaint(window, &paint);
  ASSERT_NE(dc, nullptr);
  const Dib dib(8, 8, false);
  // All eight rows copied while painting.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 8, 8, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 8);
  EndPaint(window, &paint);
  // After EndPaint the same handle no longer copies anything.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 8, 8, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 0);
}

// -------------------------------------------------------- destroyed windows

TEST_F(WindowTest, CallsOnDestroyedOrMadeUpWindowsFailSafely) {
  const HWND window = create(8, 8);
  const HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  // Already destroyed here, so TearDown must not destroy it again.
  created.clear();

  const Dib dib(8, 8, true);
  // The device context outlived its window, and copying through it now returns 0 rather than
  // touching freed state.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 8, 8, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(ReleaseDC(window, dc), 0);
  // Releasing a second time fails the same way.
  EXPECT_EQ(ReleaseDC(window, dc), 0);
  EXPECT_FALSE(DestroyWindow(window));

  // An arbitrary handle value that no window creation returned.
  const HWND madeUp = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xDEAD0));
  EXPECT_FALSE(PostMessageW(window, 0x0401, 0, 0));
  EXPECT_FALSE(PostMessageW(madeUp, 0x0401, 0, 0));
  for (const HWND bad : {window, madeUp, static_cast<HWND>(nullptr)}) {
    EXPECT_EQ(GetDC(bad), nullptr);
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_FALSE(UpdateWindow(bad));
    EXPECT_FALSE(InvalidateRect(bad, nullptr, FALSE));
    EXPECT_FALSE(SetWindowTextW(bad, L"x"));
    PAINTSTRUCT paint{};
    EXPECT_EQ(BeginPaint(bad, &paint), nullptr);
    POINT point{};
    EXPECT_FALSE(ScreenToClient(bad, &point));
    RECT rect{};
    EXPECT_FALSE(GetClientRect(bad, &rect));
    // Reading the pixels of a window that does not exist gives an empty vector.
    EXPECT_EQ(zelvor::null_window::pixels(bad), std::vector<std::uint32_t>{});
  }
  // None of the failed calls left anything in the queue.
  EXPECT_TRUE(queueIdle());
}

TEST_F(WindowTest, AWorkerCopyingWhileTheWindowIsDestroyedNeverCrashes) {
  // Twenty rounds vary where in its loop the worker is when the window goes away.
  for (int round = 0; round < 20; ++round) {
    const HWND window = create(64, 32);
    const HDC dc = GetDC(window);
    // Set after the worker's first copy, so destruction never starts before copying has begun.
    std::atomic<bool> started{false};
    // Counts copies that returned something other than 0 or the full 4 rows, meaning partial
    // copies.
    std::atomic<int> failures{0};
    std::thread worker([&] {
      const Dib band(64, 4, true);
      // The worker only stops when a copy returns 0, which happens once destruction has taken
      // effect.
      for (int i = 0;; ++i) {
        // The Screen's call for rows 8..11 of a band that starts at row 8.
        const int rows =
            StretchDIBits(dc, 0, 8, 64, 4, 0, 5, 64, -4, band.bits.data(), &band.info, DIB_RGB_COLORS, SRCCOPY);
        started = true;
        if (rows == 0) break;
        if (rows != 4) ++failures;
        // Reads the pixels now and then, so readback also overlaps the destruction.
        if (i % 8 == 0) zelvor::null_window::pixels(window);
      }
    });
    while (!started) std::this_thread::yield();
    DestroyWindow(window);
    // Destroyed here, so TearDown must not destroy it again.
    created.clear();
    worker.join();
    EXPECT_EQ(failures, 0);
    // Once destroyed, the window's device context can no longer be released.
    EXPECT_EQ(ReleaseDC(window, dc), 0);
  }
}

TEST_F(WindowTest, CopiesMadeDuringWmDestroyStillArrive) {
  // The owner joins its render workers inside WM_DESTROY; until that returns
  // the window must keep taking their copies.
  static HDC dcDuringDestroy = nullptr;
  // Static locals, because the procedure is a static member function that cannot capture; -1 shows
  // the copy never ran.
  static int rowsDuringDestroy = -1;
  struct Procedure {
    static LRESULT CALLBACK run(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_DESTROY) {
        // A 4 by 4 copy made from inside WM_DESTROY through the device context taken before
        // destruction.
        const Dib dib(4, 4, true);
        rowsDuringDestroy =
            StretchDIBits(dcDuringDestroy, 0, 0, 4, 4, 0, 0, 4, 4, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY);
      }
      return DefWindowProcW(window, message, wParam, lParam);
    }
  };
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Procedure::run;
  windowClass.lpszClassName = L"Zelvor destroy-copy class";
  // A class of its own, so this procedure rather than testProcedure gets WM_DESTROY.
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  const HWND window =
      CreateWindowExW(0, windowClass.lpszClassName, L"Zelvor", 0, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Taken before DestroyWindow, since a destroyed window gives no device context.
  dcDuringDestroy = GetDC(window);
  DestroyWindow(window);
  // All four rows arrived, so the window still took copies while WM_DESTROY ran.
  EXPECT_EQ(rowsDuringDestroy, 4);
  // After DestroyWindow returns, the device context can no longer be released.
  EXPECT_EQ(ReleaseDC(window, dcDuringDestroy), 0);
}

}  // namespace
