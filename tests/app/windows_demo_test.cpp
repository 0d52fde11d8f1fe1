// Both demonstration programs end to end on Windows (run under Wine in CI):
// the test finds the program's window through the system, reads its title
// and its pixels back from the screen, moves the pointer and closes the
// window the way a user does.
#include "app/window_proc.h"
#include "app_test_support.h"
#include "scene_invariants.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zelvor::testing::ChildProcess;

// Bounds every wait in this file: the polling in eventually and each wait for the child process to
// exit.
constexpr auto patience = 60s;

// Polls until the check holds or patience runs out.
bool eventually(const std::function<bool()>& check) {
  // The check runs before any sleep, so a check that already holds returns at once; after that it
  // is retried every 50 ms until the deadline passes.
  auto const deadline = std::chrono::steady_clock::now() + patience;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The demonstration window of that process: a window of an earlier run may
// still be listed while the system tears it down.
HWND windowOfProcess(std::uint64_t process) {
  // Carried through the LPARAM so that the lambda can stay captureless and still become the
  // callback EnumWindows needs.
  struct Search {
    DWORD process;
    HWND found;
  } search{static_cast<DWORD>(process), nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        // Windows of other processes, or of any other class, are skipped; returning FALSE stops
        // the enumeration at the first match.
        if (owner != search.process || std::wstring(name) != windowClassName) return TRUE;
        search.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  // Still null when no window matched, which keeps eventually polling.
  return search.found;
}

std::string titleOf(HWND window) {
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  std::string narrow;
  // Keeps only the low byte of each character.
  for (wchar_t const c : std::wstring(text)) narrow += static_cast<char>(c);
  return narrow;
}

double titleRate(const std::string& title) {
  double rate = -1;
  // Gives -1 unless the title has the expected form; for example "Zelvor - 59.8 (fps)" yields
  // 59.8.
  if (std::sscanf(title.c_str(), "Zelvor - %lf (fps)", &rate) != 1) return -1;
  return rate;
}

// The client area as the screen shows it, 0x00RRGGBB.
app_test::ClientPixels clientPixels(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The client rectangle always starts at (0, 0), so right and bottom are the width and height.
  app_test::ClientPixels result{client.right, client.bottom, {}};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = result.width;
  // A negative height makes the bitmap top-down, so row 0 in memory is the top row of the client
  // area.
  info.bmiHeader.biHeight = -result.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP const bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC const memory = CreateCompatibleDC(nullptr);
  HGDIOBJ const previous = SelectObject(memory, bitmap);
  HDC const screen = GetDC(nullptr);
  // Copies from the screen at the client area's screen origin; if the copy fails, pixels stays
  // empty, which the caller reports as no 800 × 600 client area.
  if (BitBlt(memory, 0, 0, result.width, result.height, screen, origin.x, origin.y, SRCCOPY)) {
    // Finishes any pending GDI work before the bits are read through the raw pointer.
    GdiFlush();
    auto const* const first = static_cast<const std::uint32_t*>(bits);
    result.pixels.assign(first, first + std::size_t(result.width) * std::size_t(result.height));
  }
  // Resources are released in reverse order, and the previous object is selected back before the
  // bitmap is deleted.
  ReleaseDC(nullptr, screen);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return result;
}

class DemoProgram : public ::testing::TestWithParam<const char*> {
 protected:
  zelvor::testing::TempFolder scratch;
};

TEST_P(DemoProgram, DrawsFollowsThePointerAndClosesCleanly) {
  zelvor::testing::ChildOptions options;
  options.workingDirectory = app_test::picturesFolder();
  options.errorFile = scratch.root() / "errors";
  ChildProcess demo({GetParam()}, options);

  HWND window = nullptr;
  // The window is stored from inside the check; if it never appears, the child's standard error is
  // shown.
  ASSERT_TRUE(eventually([&] { return (window = windowOfProcess(demo.id())) != nullptr; }))
      << zelvor::testing::readFile(options.errorFile);
  std::string title;
  // A positive rate in the title means frames are being drawn and timed.
  ASSERT_TRUE(eventually([&] { return titleRate(title = titleOf(window)) > 0; })) << "title \"" << title << "\"";

  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);

  // Pointer positions are given in client coordinates and turned into screen coordinates for
  // SetCursorPos.
  for (auto const& [pointerX, pointerY] : {std::pair{600, 450}, std::pair{700, 120}}) {
    POINT screen{pointerX, pointerY};
    ClientToScreen(window, &screen);
    std::vector<std::string> findings;
    // The result of eventually is ignored: findings keeps what the last look found, and that is
    // checked below.
    eventually([&] {
      // Again at every look: Wine, busy with the other suites, has been seen
      // to leave the cursor where it was after a move from another process.
      SetCursorPos(screen.x, screen.y);
      app_test::ClientPixels const pixels = clientPixels(window);
      if (pixels.pixels.size() != 800u * 600u) {
        findings = {"no 800 × 600 client area on the screen"};
        return false;
      }
      findings = app_test::checkSceneInvariants(pixels, pointerX, pointerY);
      std::vector<std::string> const cursor = app_test::checkCursorPicture(pixels, pointerX, pointerY);
      findings.insert(findings.end(), cursor.begin(), cursor.end());
      return findings.empty();
    });
    EXPECT_TRUE(findings.empty()) << "pointer at (" << pointerX << ", " << pointerY
                                  << "): " << testing::PrintToString(findings);
  }
  std::printf("%s under Wine: %s\n", GetParam(), titleOf(window).c_str());

  // Closes the window the way a user does, through the window's own message queue.
  PostMessageW(window, WM_CLOSE, 0, 0);
  std::optional<int> const status = demo.waitForExit(patience);
  ASSERT_TRUE(status.has_value()) << "still running after the close request";
  EXPECT_EQ(*status, 0) << zelvor::testing::readFile(options.errorFile);
}

TEST_P(DemoProgram, MissingPictureEndsWithTheReason) {
  zelvor::testing::ChildOptions options;
  options.workingDirectory = scratch.root();
  options.errorFile = scratch.root() / "errors";
  ChildProcess demo({GetParam()}, options);
  std::optional<int> const status = demo.waitForExit(patience);
  ASSERT_TRUE(status.has_value());
  // Exactly 1 here, where the X11 test only requires a nonzero status.
  EXPECT_EQ(*status, 1);
  std::string errors = zelvor::testing::readFile(options.errorFile);
  // Carriage returns are removed so that a CRLF line ending compares equal to the single "\n"
  // expected.
  std::erase(errors, '\r');
  EXPECT_EQ(errors,
            "zelvor: no such file: cannot load picture \"load.gra\": CreateFileA API failed in "
            "zelvor::FileStreamReader::FileStreamReader method. (error 2)\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoProgram, ::testing::Values(ZELVOR_DEMO, ZELVOR_DEMO_REV1),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Names each instance after its program: a path ending in "rev1.exe"
                           // becomes OneWorker, and any other becomes WorkerPerProcessor.
                           return std::string(info.param).ends_with("rev1.exe") ? "OneWorker" : "WorkerPerProcessor";
                         });

}  // namespace
