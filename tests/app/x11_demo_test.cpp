// Both demonstration programs end to end on a real X server (Xvfb): each
// starts from the pictures' folder, shows a frame rate, draws the scene, puts
// a picture under the pointer, and ends with exit code 0 within a second of
// the window manager's close request; a start that lacks a picture or a
// display ends at once with one clear line and a failure exit code, and so
// does a run whose X server goes away while it draws.
#include "app_test_support.h"
#include "image/load_image.h"
#include "image/pixel_lock.h"
#include "scene_invariants.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zelvor::testing::ChildProcess;
using zelvor::testing::ProgramResult;

// Generous: the sanitizer builds start and draw many times slower.
constexpr auto patience = 60s;

class ProbedDisplay {
 public:
  // Runs the probe on this display; 20 s covers its own 10 s wait.
  ProgramResult probe(const std::vector<std::string>& command) const {
    std::vector<std::string> arguments{ZELVOR_PROBE, "--display", display.name()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return zelvor::testing::runProgram(arguments, {}, 20s);
  }

  // The rate shown in the title, or a negative value while there is none.
  double titleRate(std::string& title) const {
    ProgramResult const result = probe({"title"});
    title = result.output.substr(0, result.output.find('\n'));
    double rate = -1;
    if (result.status != 0 || std::sscanf(title.c_str(), "Zelvor - %lf (fps)", &rate) != 1) return -1;
    return rate;
  }

  // Polls the title every `interval` until it shows a rate or patience runs
  // out; returns the last rate read (negative: none) and its title.
  double waitForTitleRate(std::string& title, std::chrono::milliseconds interval) const {
    auto const started = std::chrono::steady_clock::now();
    double rate = titleRate(title);
    while (rate <= 0 && std::chrono::steady_clock::now() - started < patience) {
      std::this_thread::sleep_for(interval);
      rate = titleRate(title);
    }
    return rate;
  }

  // The client area as 0x00RRGGBB pixels, read back through our own loader.
  app_test::ClientPixels screenshot(const std::filesystem::path& file) const {
    ProgramResult const result = probe({"screenshot", file.string()});
    if (result.status != 0) return {};
    std::shared_ptr<zelvor::IImage> const image = zelvor::loadImage(file.c_str());
    app_test::ClientPixels client{image->getWidth(), image->getHeight(), {}};
    zelvor::ConstPixelLock const lock(image.get());
    int const step = zelvor::bytesPerPixel(image->getFormat());
    for (int y = 0; y < client.height; ++y) {
      const std::uint8_t* pixel = lock.get() + static_cast<std::ptrdiff_t>(y) * image->getPitch();
      for (int x = 0; x < client.width; ++x, pixel += step)
        client.pixels.push_back(std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[0]);
    }
    return client;
  }

  zelvor::testing::VirtualDisplay display{"1024x768x24", {}, {"-noreset"}};
};

// Polls until the check finds nothing wrong or patience runs out; returns
// the last findings.
template <typename Check>
std::vector<std::string> untilClean(Check check) {
  auto const deadline = std::chrono::steady_clock::now() + patience;
  std::vector<std::string> findings;
  do {
    findings = check();
    if (findings.empty()) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return findings;
}

// How a test starts a demo program: in `folder`, on `display`, its
// standard error going to a file "errors" in `scratch`.
zelvor::testing::ChildOptions demoOptions(const std::filesystem::path& folder, const std::string& display,
                                          const std::filesystem::path& scratch) {
  zelvor::testing::ChildOptions options;
  options.workingDirectory = folder;
  options.environment = {"DISPLAY=" + display};
  options.errorFile = scratch / "errors";
  return options;
}

class DemoProgram : public ::testing::TestWithParam<const char*> {
 protected:
  ProbedDisplay x;
  zelvor::testing::TempFolder scratch;
};

TEST_P(DemoProgram, DrawsFollowsThePointerAndClosesCleanly) {
  zelvor::testing::ChildOptions const options =
      demoOptions(app_test::picturesFolder(), x.display.name(), scratch.root());
  ChildProcess demo({GetParam()}, options);

  std::string title;
  ASSERT_GT(x.waitForTitleRate(title, 100ms), 0)
      << "title \"" << title << "\", errors: " << zelvor::testing::readFile(options.errorFile);

  // The client area is exactly 800 × 600.
  ProgramResult const geometry = x.probe({"geometry"});
  int width = 0;
  int height = 0;
  ASSERT_EQ(std::sscanf(geometry.output.c_str(), "%d %d", &width, &height), 2) << geometry.output;
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);

  // Wherever the pointer is, the scene holds its invariants, and the picture
  // follows it.
  for (auto const& [pointerX, pointerY] : {std::pair{600, 450}, std::pair{700, 120}}) {
    ASSERT_EQ(x.probe({"pointer", std::to_string(pointerX), std::to_string(pointerY)}).status, 0);
    std::filesystem::path const shot = scratch.root() / "window.png";
    std::vector<std::string> const findings = untilClean([&] {
      app_test::ClientPixels const client = x.screenshot(shot);
      if (client.width != 800 || client.height != 600) return std::vector<std::string>{"no 800 × 600 screenshot"};
      std::vector<std::string> failures = app_test::checkSceneInvariants(client, pointerX, pointerY);
      std::vector<std::string> const cursor = app_test::checkCursorPicture(client, pointerX, pointerY);
      failures.insert(failures.end(), cursor.begin(), cursor.end());
      return failures;
    });
    EXPECT_TRUE(findings.empty()) << "pointer at (" << pointerX << ", " << pointerY
                                  << "): " << testing::PrintToString(findings);
  }

  // Let the title settle on a steady rate, and report it.
  std::this_thread::sleep_for(2500ms);
  EXPECT_GT(x.titleRate(title), 0);
  std::printf("%s under Xvfb: %s\n", std::filesystem::path(GetParam()).filename().c_str(), title.c_str());
  RecordProperty("title", title);

  ASSERT_EQ(x.probe({"close"}).status, 0);
  std::optional<int> const status = demo.waitForExit(1s);
  ASSERT_TRUE(status.has_value()) << "still running a second after the close request";
  EXPECT_EQ(*status, 0) << zelvor::testing::readFile(options.errorFile);
}

TEST_P(DemoProgram, MissingPictureEndsWithTheReason) {
  zelvor::testing::ChildOptions const options = demoOptions(scratch.root(), x.display.name(), scratch.root());
  ChildProcess demo({GetParam()}, options);
  std::optional<int> const status = demo.waitForExit(patience);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_EQ(zelvor::testing::readFile(options.errorFile),
            "zelvor: no such file: cannot load picture \"load.gra\": CreateFileA API failed in "
            "zelvor::FileStreamReader::FileStreamReader method. (error 2)\n");
}

TEST_P(DemoProgram, MissingDisplayEndsWithTheReason) {
  // A display number nobody serves: the one after ours is free unless
  // another Xvfb took it meanwhile, so look for a free one.
  int number = std::stoi(x.display.name().substr(1)) + 100;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  std::string const absent = ":" + std::to_string(number);
  zelvor::testing::ChildOptions const options = demoOptions(app_test::picturesFolder(), absent, scratch.root());
  ChildProcess demo({GetParam()}, options);
  std::optional<int> const status = demo.waitForExit(patience);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  std::string const errors = zelvor::testing::readFile(options.errorFile);
  EXPECT_EQ(errors.rfind("zelvor: ", 0), 0u) << errors;
  EXPECT_NE(errors.find("\"" + absent + "\""), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// Whichever thread meets the broken connection first (the message loop, the
// render thread asking for the pointer, a worker copying a band, the flush
// helper), the process must end promptly with exit code 1 and its one line;
// before, it hung in teardown or read freed state about half the time. The
// server goes at a different moment of the frame in each run.
TEST_P(DemoProgram, LosingTheDisplayEndsWithOneLine) {
  std::string const program = std::filesystem::path(GetParam()).filename();
  constexpr int runs = 8;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ProbedDisplay server;
    zelvor::testing::ChildOptions const options =
        demoOptions(app_test::picturesFolder(), server.display.name(), scratch.root());
    ChildProcess demo({GetParam()}, options);

    std::string title;
    ASSERT_GT(server.waitForTitleRate(title, 20ms), 0)
        << "not drawing: " << zelvor::testing::readFile(options.errorFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(run * 23 % 100));
    server.display.stop();

    std::optional<int> const status = demo.waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running 10 s after the server went";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(zelvor::testing::readFile(options.errorFile),
              program + ": lost the connection to X display \"" + server.display.name() + "\"\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoProgram, ::testing::Values(ZELVOR_DEMO, ZELVOR_DEMO_REV1),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).ends_with("rev1") ? "OneWorker" : "WorkerPerProcessor";
                         });

}  // namespace
