// A client ported from Windows, as many are: it brings its own Sleep,
// timeGetTime and WaitForSingleObject, with exactly the Windows signatures, in
// the global namespace. It must build against an installed zelvor (static or
// shared), call its own functions from its own code, and run a Screen for
// some frames without the library ever calling them: the library's waits and
// its render thread's pause are zelvor's own.
//
// Exit code 0 when all of that holds; otherwise one line on standard error.
#include <zelvor/runtime/event.h>
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

std::atomic<int> ownSleeps{0};
std::atomic<int> ownClockReads{0};
std::atomic<int> ownWaits{0};

}  // namespace

void Sleep(std::uint32_t milliseconds) {
  ++ownSleeps;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t timeGetTime() {
  ++ownClockReads;
  return 1234;
}

// Recorded and otherwise inert: were the library to call it, its waits would
// never end as they should, and the count would say so.
std::uint32_t WaitForSingleObject(void*, std::uint32_t) {
  ++ownWaits;
  return 0;
}

int main() {
  Sleep(1);
  if (ownSleeps != 1 || timeGetTime() != 1234 || ownClockReads != 1 || WaitForSingleObject(nullptr, 0) != 0 ||
      ownWaits != 1) {
    std::fprintf(stderr, "own_names: the client's own functions were not the ones its code called\n");
    return 1;
  }

  constexpr int width = 64, height = 48, frameCount = 20;
  int frames = 0;
  bool finished = false;
  {
    zelvor::Screen screen(nullptr, width, height);  // drawn, shown nowhere
    auto square = screen.createFillRectSprite(0, {0, 0, 8, 8}, 0, {zelvor::Rgb, {200, 40, 40, 0}});
    square->show();
    zelvor::Event done;
    screen.addFrameCallback([&](zelvor::Screen&) {
      square->setPosition((square->getX() + 2) % width, square->getY());
      if (++frames == frameCount) done.set();
      return frames == frameCount;
    });
    screen.start();
    finished = done.wait(20000);
    screen.stop();
  }

  if (!finished) {
    std::fprintf(stderr, "own_names: the Screen drew %d of %d frames\n", frames, frameCount);
    return 1;
  }
  if (ownSleeps != 1 || ownClockReads != 1 || ownWaits != 1) {
    std::fprintf(stderr, "own_names: the library called the client's functions (Sleep %d, timeGetTime %d, "
                 "WaitForSingleObject %d times)\n", ownSleeps - 1, ownClockReads - 1, ownWaits - 1);
    return 1;
  }
  std::printf("own_names: %d frames drawn; the client's Sleep, timeGetTime and WaitForSingleObject were its own\n",
              frames);
  return 0;
}
