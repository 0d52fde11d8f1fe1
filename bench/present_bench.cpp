// Cost of presenting a full frame to the X server: 60 bands of 800 x 10
// pixels. Three ways: each band copied by one StretchDIBits call with the
// Screen's fallback arguments, once through MIT-SHM and once with
// useX11SharedMemory(false) forcing XPutImage through the socket; and drawn
// in place, the Screen's way: a frame-sized DIB section made for the window,
// 60 BitBlts of its bands, then GdiFlush. Time per iteration is milliseconds
// per frame in the steady state: a writer that gets ahead of the server
// waits for it (the shared ring or the socket fills, or GdiFlush), so the
// figure includes the server's share. "client_cpu_ms" is the processor time
// of this whole process per frame (the flushing helper thread included, the
// X server not). Starts its own Xvfb (800 x 600, 24 bits) when one is
// installed, else uses $DISPLAY; with neither it says so and measures
// nothing. Runs on the main thread, which also owns the window.
#include "platform/win32.h"
#include "platform/window_system.h"
#include "tests/support/virtual_display.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace zelvor::win32;

namespace {

constexpr int frameWidth = 800;
constexpr int frameHeight = 600;
constexpr int bandRows = 10;
constexpr int bandsPerFrame = frameHeight / bandRows;

constexpr wchar_t className[] = L"Zelvor present bench";

double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process's processor time per frame over the timed loop, in ms.
class ClientTime {
 public:
  ClientTime() : start(processSeconds()) {}
  void report(benchmark::State& state) const {
    state.counters["client_cpu_ms"] =
        benchmark::Counter((processSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
  }

 private:
  double start;
};

void presentFrames(benchmark::State& state, bool forceSocket) {
  zelvor::platform::useX11SharedMemory(!forceSocket);
  const HWND window = CreateWindowExW(0, className, L"Zelvor present bench", 0, 0, 0, frameWidth, frameHeight, nullptr,
                                      nullptr, nullptr, nullptr);
  zelvor::platform::useX11SharedMemory(true);
  if (window == nullptr) {
    state.SkipWithError(("no window: " + zelvor::platform::lastWindowSystemError()).c_str());
    return;
  }
  ShowWindow(window, SW_SHOW);
  const std::string transport = zelvor::platform::windowTransport(window);
  if (transport != (forceSocket ? "XPutImage" : "MIT-SHM")) {
    DestroyWindow(window);
    state.SkipWithError(("the window copies through " + transport).c_str());
    return;
  }
  state.SetLabel(transport);
  const HDC dc = GetDC(window);

  // One worker's band image: bottom-up declared, rows stored top first.
  std::vector<std::uint32_t> band(static_cast<std::size_t>(frameWidth) * bandRows);
  std::uint32_t seed = 1;
  for (auto& pixel : band) pixel = seed = seed * 1664525u + 1013904223u;
  BITMAPINFO info{};
  info.bmiHeader =
      BITMAPINFOHEADER{40, frameWidth, bandRows, 1, 32, BI_RGB, static_cast<DWORD>(band.size() * 4), 0, 0, 0, 0};
  const ClientTime clientTime;
  for (auto _ : state) {
    for (int index = 0; index < bandsPerFrame; ++index) {
      const int top = index * bandRows;
      const int bottom = top + bandRows;
      benchmark::DoNotOptimize(StretchDIBits(dc, 0, top, frameWidth, bandRows, 0, bottom - top + 1, frameWidth,
                                             top - bottom, band.data(), &info, DIB_RGB_COLORS, SRCCOPY));
    }
  }
  clientTime.report(state);
  state.counters["bands/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * bandsPerFrame, benchmark::Counter::kIsRate);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

void presentFramesInPlace(benchmark::State& state) {
  const HWND window = CreateWindowExW(0, className, L"Zelvor present bench", 0, 0, 0, frameWidth, frameHeight, nullptr,
                                      nullptr, nullptr, nullptr);
  if (window == nullptr) {
    state.SkipWithError(("no window: " + zelvor::platform::lastWindowSystemError()).c_str());
    return;
  }
  ShowWindow(window, SW_SHOW);
  const std::string transport = zelvor::platform::windowTransport(window);
  if (transport != "MIT-SHM") {
    DestroyWindow(window);
    state.SkipWithError(("the window copies through " + transport).c_str());
    return;
  }
  state.SetLabel("MIT-SHM section");
  const HDC dc = GetDC(window);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, frameWidth, -frameHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ stock = SelectObject(memory, section);
  auto* const pixels = static_cast<std::uint32_t*>(bits);
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < std::size_t{frameWidth} * frameHeight; ++i)
    pixels[i] = seed = seed * 1664525u + 1013904223u;

  const ClientTime clientTime;
  for (auto _ : state) {
    for (int index = 0; index < bandsPerFrame; ++index) {
      const int top = index * bandRows;
      benchmark::DoNotOptimize(BitBlt(dc, 0, top, frameWidth, bandRows, memory, 0, top, SRCCOPY));
    }
    // As the Screen before its next frame: the server has read every band.
    GdiFlush();
  }
  clientTime.report(state);
  state.counters["bands/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * bandsPerFrame, benchmark::Counter::kIsRate);
  SelectObject(memory, stock);
  DeleteDC(memory);
  DeleteObject(section);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::unique_ptr<zelvor::testing::VirtualDisplay> own =
      std::make_unique<zelvor::testing::VirtualDisplay>("800x600x24");
  if (!own->name().empty()) {
    setenv("DISPLAY", own->name().c_str(), 1);
  } else if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
    std::puts("zelvor_present_bench: skipped, no Xvfb to start and no $DISPLAY");
    return 0;
  }
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);

  for (const bool forceSocket : {false, true}) {
    benchmark::RegisterBenchmark(forceSocket ? "FullFrameOf60Bands/XPutImage" : "FullFrameOf60Bands/MIT-SHM",
                                 presentFrames, forceSocket)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::RegisterBenchmark("FullFrameOf60Bands/InPlace", presentFramesInPlace)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
