// The frame callback's records handed from the render thread to the
// benchmark's thread, one frame at a time, under a mutex of their own.
#include "bench/screen_frames.h"

#include <condition_variable>
#include <mutex>

namespace zelvor::bench {
namespace {

// What the frame callback sees on the render thread.
struct FrameSample {
  double drawMs;   // the last drawn frame, as the render thread timed it
  double cycleMs;  // from the previous callback's start to this one's
};

class FrameTimes {
 public:
  void record(Clock::time_point now, Clock::duration drawTime) {
    {
      std::lock_guard lock(mutex);
      if (frames > 0) latest = {milliseconds(drawTime), milliseconds(now - lastStart)};
      lastStart = now;
      ++frames;
    }
    changed.notify_all();
  }
  // Waits for the next frame.
  FrameSample next() {
    std::unique_lock lock(mutex);
    long const seen = frames;
    changed.wait(lock, [&] { return frames > seen; });
    return latest;
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  long frames = 0;
  Clock::time_point lastStart;
  FrameSample latest{};
};

}  // namespace

ScreenFrames runScreenFrames(benchmark::State& state, Screen& screen, const std::function<void(Screen&)>& update,
                             int warmUp) {
  FrameTimes times;
  screen.addFrameCallback([&](Screen& s) {
    times.record(Clock::now(), s.getLastDrawTime());
    update(s);
    return false;
  });
  ScreenFrames frames;
  screen.start();
  for (int frame = 0; frame < warmUp; ++frame) times.next();
  auto const busyBefore = processTime();
  for (auto _ : state) {
    FrameSample const sample = times.next();
    state.SetIterationTime(sample.drawMs / 1e3);
    frames.drawMs.push_back(sample.drawMs);
    frames.cycleMs.push_back(sample.cycleMs);
  }
  frames.processTime = processTime() - busyBefore;
  screen.stop();
  return frames;
}

}  // namespace zelvor::bench
