// The frame cycle: frame callbacks, starting and stopping the render thread
// and its workers, failures inside a frame, and interruption while a frame
// is being drawn. Runs on the null window; also under ThreadSanitizer.
#include "render/sprite_drawer.h"
#include "runtime/exception.h"
#include "screen/screen.h"
#include "screen/screen_core.h"
#include "sprites/fill_rect_sprite.h"
#include "sprites/image_sprite.h"
#include "tests/render/frame_test_support.h"
#include "tests/render/render_test_support.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/handle_table.h"
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace zelvor {
namespace {

using namespace std::chrono_literals;
using testing::FrameCounter;
using testing::NullSurface;

constexpr Colour grey{Rgb, {90, 90, 90, 0}};

// Four bands of 32 rows at a width of 1200 (windows of the Windows tests fit
// the 1600 × 1200 screen they run on).
constexpr std::int32_t width = 1200;
constexpr std::int32_t height = 128;
constexpr std::int32_t bandRows = 32;

std::vector<Rect> wholeBands(std::initializer_list<std::int32_t> bands) {
  std::vector<Rect> rects;
  for (std::int32_t b : bands) rects.push_back({0, bandRows * b, width, bandRows * b + bandRows});
  return rects;
}

// An 8 × 8 picture of one layout whose pixels the cases below hand out in
// their own way; unlocking does nothing.
class EightByEightImage : public IImage {
 public:
  explicit EightByEightImage(PixelFormat format) : format(format) {}
  std::int32_t getWidth() const override { return 8; }
  std::int32_t getHeight() const override { return 8; }
  PixelFormat getFormat() const override { return format; }
  std::int32_t getPitch() const override { return 8 * bytesPerPixel(format); }
  void unlockPixels() override {}
  void unlockPixelsConst() const override {}

 private:
  PixelFormat format;
};

// A picture whose pixels cannot be read: drawing it throws inside a worker.
class UnreadableImage : public EightByEightImage {
 public:
  UnreadableImage() : EightByEightImage(Bgra32) {}
  std::uint8_t* lockPixels() override { throw std::runtime_error("unreadable"); }
  const std::uint8_t* lockPixelsConst() const override { throw std::runtime_error("unreadable"); }
};

// A picture whose readers wait until the test lets them go, which holds the
// frame that draws it in progress for as long as the test wants.
class GateImage : public EightByEightImage {
 public:
  GateImage() : EightByEightImage(Gray8) {}
  std::uint8_t* lockPixels() override { return pixels; }
  const std::uint8_t* lockPixelsConst() const override {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    return pixels;
  }

  bool waitUntilEntered() const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return entered; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }

 private:
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable bool entered = false;
  bool open = false;
  std::uint8_t pixels[64 + 15] = {};
};

class FrameCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A sanitizer may add a thread of its own when the process first starts
    // one; let that happen before counting. The warm-up thread itself must be
    // gone from the count too, or the baseline would hold a thread that
    // vanishes later.
    testing::warmUpThreadState();
    std::uint64_t warmUp = 0;
    std::thread([&] { warmUp = testing::currentThreadId(); }).join();
    ASSERT_TRUE(testing::waitUntilThreadGone(warmUp));
    baselineThreads = testing::threadCount();
  }
  void TearDown() override {
    if (screen) screen->stop();
    EXPECT_TRUE(testing::waitForThreadCount(baselineThreads)) << "a render thread or worker outlived its screen";
  }

  static std::unique_ptr<Screen> makeScreen(HDC dc, std::uint32_t drawingThreads) {
    return std::make_unique<Screen>(dc, width, height, ScreenOptions{.drawingThreads = drawingThreads});
  }
  // A new Screen, drawing with that many threads, in place of the last.
  void useDrawingThreads(std::uint32_t drawingThreads) { screen = makeScreen(surface.dc, drawingThreads); }

  void showBackground() { screen->createFillRectSprite(0, {0, 0, width, height}, 0, grey)->show(); }

  NullSurface surface{width, height};
  std::unique_ptr<Screen> screen = makeScreen(surface.dc, 2);
  FrameCounter frames;
  int baselineThreads = 0;
};

TEST_F(FrameCycleTest, CallbacksRunInOrderAndThoseReturningTrueAreDropped) {
  std::vector<std::string> log;  // written on the render thread, read after stop
  int cCalls = 0;
  screen->addFrameCallback([&](Screen&) {
    log.push_back("A");
    return false;
  });
  screen->addFrameCallback([&](Screen&) {
    log.push_back("B");
    return true;
  });
  screen->addFrameCallback([&](Screen&) {
    log.push_back("C");
    return ++cCalls == 2;
  });
  screen->addFrameCallback([&](Screen&) {
    log.push_back("D|");
    frames.tick();
    return false;
  });
  screen->start();
  ASSERT_TRUE(frames.waitFor(4));
  screen->stop();
  std::string joined;
  for (const auto& entry : log) joined += entry;
  EXPECT_EQ(joined.substr(0, 15), "ABCD|ACD|AD|AD|");
}

TEST_F(FrameCycleTest, ACallbackAddedBeforeStartRunsFromTheFirstFrameWhichDrawsWhatWasMarkedBefore) {
  screen->invalidateAll();
  std::vector<Rect> firstFrame;
  screen->addFrameCallback([&](Screen&) {
    if (frames.count() == 0) firstFrame = surface.takeBlits();
    frames.tick();
    return false;
  });
  screen->start();
  ASSERT_TRUE(frames.waitFor(1));
  screen->stop();
  EXPECT_EQ(firstFrame, wholeBands({0, 1, 2, 3}));
}

TEST_F(FrameCycleTest, AThrowingCallbackEndsOnlyThatPassAndKeepsItsPlace) {
  std::string log;
  bool thrown = false;
  screen->addFrameCallback([&](Screen&) {
    log += "A";
    return false;
  });
  screen->addFrameCallback([&](Screen&) -> bool {
    log += "T";
    if (!std::exchange(thrown, true)) throw std::runtime_error("callback failed");
    return false;
  });
  screen->addFrameCallback([&](Screen&) {
    log += "C|";
    frames.tick();
    return false;
  });
  EXPECT_EQ(screen->takeFailure(), nullptr);
  screen->start();
  ASSERT_TRUE(frames.waitFor(2));
  screen->stop();
  EXPECT_EQ(log.substr(0, 9), "ATATC|ATC");
  // What it threw is kept for the Screen's owner, once.
  std::exception_ptr const failure = screen->takeFailure();
  ASSERT_NE(failure, nullptr);
  EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
  EXPECT_EQ(screen->takeFailure(), nullptr);
}

// Calls that would wait for the render thread are refused on it, and the
// cycle goes on; adding a callback while it runs is refused too.
TEST_F(FrameCycleTest, CallsThatWouldWaitForTheRenderThreadAreRefusedOnIt) {
  std::vector<std::string> refusals;  // written on the render thread, read after stop
  screen->addFrameCallback([&](Screen& s) {
    for (auto const& call : {std::function<void()>([&] { s.stop(); }), std::function<void()>([&] { s.start(); }),
                             std::function<void()>([&] { s.addFrameCallback([](Screen&) { return true; }); })}) {
      try {
        call();
      } catch (const std::logic_error& e) {
        refusals.push_back(e.what());
      }
    }
    frames.tick();
    return frames.count() >= 2;
  });
  screen->start();
  ASSERT_TRUE(frames.waitFor(2));
  EXPECT_THROW(screen->addFrameCallback([](Screen&) { return true; }), std::logic_error);
  screen->stop();
  ASSERT_EQ(refusals.size(), 6u);
  EXPECT_EQ(refusals[0], "Called from the render thread in zelvor::Screen::stop method.");
  EXPECT_EQ(refusals[1], "Called from the render thread in zelvor::Screen::start method.");
  EXPECT_EQ(refusals[2],
            "Frame callback added while the render thread runs in zelvor::Screen::addFrameCallback method.");
  // Stopped, it takes callbacks again.
  screen->addFrameCallback([](Screen&) { return true; });
}

using FrameCycleDeathTest = FrameCycleTest;

// Nothing could be stopped or freed safely from inside the frame cycle: the
// process ends, and says why.
TEST_F(FrameCycleDeathTest, ScreenDestroyedByItsOwnCallbackEndsTheProcessWithTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Screen* const doomed = screen.release();
        doomed->addFrameCallback([doomed](Screen&) {
          delete doomed;
          return false;
        });
        doomed->start();
        Sleep(10000);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "zelvor: a Screen was destroyed by its own frame callback");
}

TEST_F(FrameCycleTest, AnEmptyCallbackFailsEveryPassWithoutStoppingTheCycle) {
  std::atomic<int> after{0};
  screen->addFrameCallback([&](Screen&) {
    frames.tick();
    return false;
  });
  screen->addFrameCallback(FrameCallback{});
  screen->addFrameCallback([&](Screen&) {
    ++after;
    return false;
  });
  screen->start();
  ASSERT_TRUE(frames.waitFor(3));
  screen->stop();
  EXPECT_EQ(after.load(), 0);
}

TEST_F(FrameCycleTest, WithNothingDirtyFramesPresentNothingButCallbacksRun) {
  screen->addFrameCallback([&](Screen&) {
    frames.tick();
    return false;
  });
  screen->start();
  ASSERT_TRUE(frames.waitFor(5));
  screen->stop();
  EXPECT_TRUE(surface.takeBlits().empty());
}

// The render thread is one of the chosen number of drawing threads: it starts
// one worker fewer, and none at all for a count of one.
TEST_F(FrameCycleTest, StartRunsOneRenderThreadAndOneWorkerFewerThanTheChosenCount) {
  for (std::uint32_t const drawingThreads : {3u, 1u}) {
    SCOPED_TRACE(::testing::Message() << drawingThreads << " drawing threads");
    useDrawingThreads(drawingThreads);
    screen->stop();  // never started: nothing to do
    EXPECT_EQ(testing::threadCount(), baselineThreads);

    int const running = baselineThreads + static_cast<int>(drawingThreads);
    screen->start();
    EXPECT_TRUE(testing::waitForThreadCount(running));
    screen->start();  // the first render thread is stopped and joined first
    EXPECT_TRUE(testing::waitForThreadCount(running));
    screen->stop();
    EXPECT_TRUE(testing::waitForThreadCount(baselineThreads));
  }
}

// Creation fails only where the handles are ours to limit: the POSIX layer.
#ifndef _WIN32
// Without its render thread the Screen would never draw: start says so, and
// a later start, once threads can be made again, runs as usual.
TEST_F(FrameCycleTest, AStartWhoseRenderThreadCannotBeCreatedFails) {
  screen->addFrameCallback([&](Screen&) {
    frames.tick();
    return false;
  });
  platform::setHandleLimit(0);
  std::string failure;
  DWORD errorCode = 0;
  try {
    screen->start();
  } catch (const Win32Exception& e) {
    failure = e.what();
    errorCode = e.errorCode;
  }
  platform::setHandleLimit(platform::defaultHandleLimit());
  EXPECT_EQ(failure, "_beginthreadex API failed in zelvor::Screen::start method.");
  EXPECT_EQ(errorCode, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(testing::threadCount(), baselineThreads);
  EXPECT_EQ(frames.count(), 0);

  screen->start();
  EXPECT_TRUE(frames.waitFor(1));
  screen->stop();
}
#endif

#ifndef _WIN32
// The processors each thread of this process may run on, as the kernel
// lists them ("0-1", "1"), one entry per thread.
std::vector<std::string> allowedProcessorsOfEachThread() {
  std::vector<std::string> lists;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Cpus_allowed_list:", 0) == 0) lists.push_back(line.substr(line.find_first_not_of(" \t", 18)));
    }
  }
  return lists;
}

// The single processors threads are pinned to, with how many threads each.
std::map<std::string, std::uint32_t> threadsPerPinnedProcessor() {
  std::map<std::string, std::uint32_t> threads;
  for (const std::string& list : allowedProcessorsOfEachThread()) {
    if (!list.empty() && list.find_first_not_of("0123456789") == std::string::npos) ++threads[list];
  }
  return threads;
}

std::uint32_t total(const std::map<std::string, std::uint32_t>& threadsPerProcessor) {
  std::uint32_t sum = 0;
  for (const auto& entry : threadsPerProcessor) sum += entry.second;
  return sum;
}

// Left to the scheduler, a woken worker may be run on its waker's processor
// and the two then take turns: each drawing thread keeps to a processor of
// its own, going round the processors when there are more threads.
TEST_F(FrameCycleTest, EachDrawingThreadKeepsToAProcessorOfItsOwn) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  std::uint32_t const processors = info.dwNumberOfProcessors;
  if (processors < 2) GTEST_SKIP() << "one processor: nothing to share out";
  std::uint32_t const pinnedBefore = total(threadsPerPinnedProcessor());
  for (std::uint32_t const drawingThreads : {2u, 2 * processors + 1}) {
    SCOPED_TRACE(::testing::Message() << drawingThreads << " drawing threads");
    useDrawingThreads(drawingThreads);
    screen->start();
    // Each thread pins itself as it starts.
    std::map<std::string, std::uint32_t> pinned;
    for (auto const deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
      pinned = threadsPerPinnedProcessor();
      if (total(pinned) >= pinnedBefore + drawingThreads) break;
      std::this_thread::sleep_for(1ms);
    }
    screen->stop();
    EXPECT_EQ(total(pinned), pinnedBefore + drawingThreads);
    EXPECT_EQ(pinned.size(), std::min(drawingThreads, processors));
    auto const [fewest, most] = std::ranges::minmax_element(pinned, {}, [](const auto& entry) { return entry.second; });
    EXPECT_LE(most->second - fewest->second, 1u) << "shared out unevenly";
  }
}

// A Screen whose owner asks for no pinning leaves its threads where the
// system puts them, while they draw frames.
TEST_F(FrameCycleTest, WithoutPinningNoDrawingThreadIsPinned) {
  std::uint32_t const pinnedBefore = total(threadsPerPinnedProcessor());
  screen = std::make_unique<Screen>(surface.dc, width, height, ScreenOptions{.drawingThreads = 3, .pinThreads = false});
  showBackground();
  screen->addFrameCallback([&](Screen& s) {
    s.invalidateAll();
    frames.tick();
    return false;
  });
  screen->start();
  ASSERT_TRUE(frames.waitFor(5));
  std::uint32_t const pinnedWhileDrawing = total(threadsPerPinnedProcessor());
  screen->stop();
  EXPECT_EQ(pinnedWhileDrawing, pinnedBefore);
}
#endif

TEST_F(FrameCycleTest, EveryStartGetsFreshWorkersThatDrawAndEveryStopEndsThem) {
  for (std::uint32_t workers : {1u, 3u, 2u, 8u}) {
    SCOPED_TRACE(::testing::Message() << workers << " workers");
    useDrawingThreads(workers);
    showBackground();
    std::vector<Rect> presented;  // since the last start; only the render thread writes it while running
    screen->addFrameCallback([&](Screen&) {
      auto const blits = surface.takeBlits();
      presented.insert(presented.end(), blits.begin(), blits.end());
      frames.tick();
      return false;
    });
    for (int start = 0; start < 2; ++start) {
      presented.clear();
      screen->invalidateAll();
      int const before = frames.count();
      screen->start();
      ASSERT_TRUE(frames.waitFor(before + 1));
      screen->stop();
      EXPECT_EQ(presented, wholeBands({0, 1, 2, 3}));
      EXPECT_TRUE(testing::waitForThreadCount(baselineThreads));
    }
  }
  auto const pixels = surface.pixels();
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x5A5A5Au), width * height);
}

class FailingBandTest : public FrameCycleTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(FailingBandTest, AFailingBandEndsOnlyThatWorkersShareAndTheFrameCompletes) {
  std::uint32_t const workers = GetParam();
  useDrawingThreads(workers);
  showBackground();
  auto broken = screen->createImageSprite(1, 0, 0, 1, std::make_shared<UnreadableImage>());
  broken->show();  // lies in band 0 only

  std::vector<std::vector<Rect>> presented;
  screen->addFrameCallback([&](Screen&) {
    presented.push_back(surface.takeBlits());
    if (presented.size() == 1) broken->hide();
    frames.tick();
    return false;
  });
  screen->start();
  ASSERT_TRUE(frames.waitFor(2));
  screen->stop();

  // Band 0 is claimed first, by a drawing thread that then stops; any other
  // draws the bands after it. Either way the frame ends and is forgotten.
  EXPECT_EQ(presented[0], workers == 1 ? std::vector<Rect>{} : wholeBands({1, 2, 3}));
  EXPECT_EQ(presented[1], (std::vector<Rect>{{0, 0, 8, 8}}));
  EXPECT_EQ(surface.pixels()[0], 0x5A5A5Au);
  // The Screen's owner can learn what failed.
  std::exception_ptr const failure = screen->takeFailure();
  ASSERT_NE(failure, nullptr);
  try {
    std::rethrow_exception(failure);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unreadable");
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, FailingBandTest, ::testing::Values(1u, 3u));

// Holds the first frame in progress: one drawing thread waits inside the
// picture.
class FrameInProgressTest : public FrameCycleTest {
 protected:
  void SetUp() override {
    FrameCycleTest::SetUp();
    showBackground();
    screen->createImageSprite(1, 0, 0, 1, gate)->show();
    screen->addFrameCallback([this](Screen&) {
      auto const blits = surface.takeBlits();
      presented.insert(presented.end(), blits.begin(), blits.end());
      frames.tick();
      return false;
    });
    screen->start();
    ASSERT_TRUE(gate->waitUntilEntered());
  }
  void TearDown() override {
    gate->release();
    FrameCycleTest::TearDown();
  }

  // Calls the operation on another thread while the frame is held, then
  // lets the frame go. Returns how many frames had run their callbacks when
  // the operation returned: at least one for an operation that waited for
  // the frame in progress, none for one that did not.
  int framesSeenOnReturn(const std::function<void()>& operation) {
    std::promise<void> calling;
    auto returned = std::async(std::launch::async, [&] {
      calling.set_value();
      operation();
      return frames.count();
    });
    calling.get_future().wait();
    // Not a bound on anything: an operation that waits returns after the
    // frame however long this is; the pause only gives one that does not
    // wait the time to show it.
    std::this_thread::sleep_for(20ms);
    gate->release();
    return returned.get();
  }

  std::shared_ptr<GateImage> gate = std::make_shared<GateImage>();
  std::vector<Rect> presented;  // every frame's, in order; read after the render thread ends
};

TEST_F(FrameInProgressTest, StopTakesEffectOnlyAfterTheFrameAndItsCallbacks) {
  EXPECT_GE(framesSeenOnReturn([&] { screen->stop(); }), 1);
  EXPECT_EQ(presented, wholeBands({0, 1, 2, 3}));
}

TEST_F(FrameInProgressTest, DestroyingTheScreenMidFrameFinishesTheFrameAndEndsEveryThread) {
  EXPECT_GE(framesSeenOnReturn([&] { screen.reset(); }), 1);
  EXPECT_EQ(presented, wholeBands({0, 1, 2, 3}));
  EXPECT_TRUE(testing::waitForThreadCount(baselineThreads));
}

TEST_F(FrameInProgressTest, CreatingASpriteWaitsForTheFrameInProgress) {
  EXPECT_GE(framesSeenOnReturn([&] { screen->createFillRectSprite(2, {0, 0, 1, 1}, 2, grey); }), 1);
  EXPECT_NE(screen->findSprite(2), nullptr);
}

}  // namespace
}  // namespace zelvor
