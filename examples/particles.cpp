// Sprites that come and go, and change, without a display: particles emitted
// at 200 a second that fall and disappear, and a walker animated from a
// sprite sheet, drawn into memory of the program's own.
//
//   particles [seconds]      (default 10)
//
// Every particle is a sprite of its own, created by the Screen when it is
// emitted and removed when it leaves the picture or its life is over; the
// walker shows one frame of its sheet after another (setSourceRect). The
// frames are drawn into a DIB section selected into a memory device context
// (the Windows calls; on Linux zelvor provides them). At the end the program
// says how many particles lived, how long the frames took early and late in
// the run, and how much memory the process held early and late: with
// particles retired as fast as they come, neither grows. It fails when
// particles are not retired, or when the memory grows more than a few
// megabytes (judged in runs of minRunForMemory seconds or more: before the
// particles' longest life is over their number still grows, and an
// AddressSanitizer build, whose tests run it for a few seconds, keeps freed
// memory back for a while).
#include <zelvor/image/image.h>
#include <zelvor/runtime/event.h>
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>
#include <zelvor/sprites/image_sprite.h>

#ifdef _WIN32
// Version 2 asks kernel32 for the process's memory, so no psapi.dll is needed.
#define PSAPI_VERSION 2
#include <psapi.h>
#else
#include <unistd.h>

#include <fstream>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

using namespace zelvor::win32;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int width = 640, height = 480;
constexpr double emittedPerSecond = 200;
constexpr int sheetFrames = 8, frameSize = 32;
// The memory the process may gain between the second quarter and the last of
// the run before the program calls it growth: allocators keep some slack.
constexpr double allowedGrowthMiB = 8;
// Particles live 1.5 to 3.5 s: from then on as many go as come.
constexpr double longestLife = 3.5, steadyFrom = 4, minRunForMemory = 8;

// width × height pixels in a DIB section selected into a memory device
// context of its own: what the Screen draws into.
class FrameMemory {
 public:
  FrameMemory() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* first = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &first, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    previous = bitmap != nullptr && dc != nullptr ? SelectObject(dc, bitmap) : nullptr;
    if (previous == nullptr) {
      release();
      throw std::runtime_error("cannot make a memory device context holding a DIB section");
    }
  }
  ~FrameMemory() { release(); }
  FrameMemory(const FrameMemory&) = delete;
  FrameMemory& operator=(const FrameMemory&) = delete;

  HDC deviceContext() const { return dc; }

 private:
  void release() {
    if (previous != nullptr) SelectObject(dc, previous);
    if (dc != nullptr) DeleteDC(dc);
    if (bitmap != nullptr) DeleteObject(bitmap);
  }

  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
};

// The memory the process holds now, in MiB.
double residentMiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<double>(counters.WorkingSetSize) / (1 << 20);
#else
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
#endif
}

// A soft round spark: white, its alpha falling off from the middle.
std::shared_ptr<zelvor::Image> makeSpark() {
  auto spark = std::make_shared<zelvor::Image>(8, 8, zelvor::Bgra32);
  std::uint8_t* pixel = spark->lockPixels();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x, pixel += 4) {
      double const distance = std::hypot(x - 3.5, y - 3.5) / 4.0;
      pixel[0] = pixel[1] = pixel[2] = 255;
      pixel[3] = static_cast<std::uint8_t>(255 * std::max(0.0, 1.0 - distance));
    }
  }
  spark->unlockPixels();
  return spark;
}

// A sprite sheet: sheetFrames squares side by side, a bar turning round in
// each, so that showing them in turn animates it.
std::shared_ptr<zelvor::Image> makeSheet() {
  auto sheet = std::make_shared<zelvor::Image>(sheetFrames * frameSize, frameSize, zelvor::Bgra32);
  std::uint8_t* const first = sheet->lockPixels();
  for (int frame = 0; frame < sheetFrames; ++frame) {
    double const angle = 3.14159265 * frame / sheetFrames;
    for (int y = 0; y < frameSize; ++y) {
      for (int x = 0; x < frameSize; ++x) {
        std::uint8_t* const pixel = first + y * sheet->getPitch() + (frame * frameSize + x) * 4;
        double const u = x - frameSize / 2.0 + 0.5, v = y - frameSize / 2.0 + 0.5;
        bool const onBar = std::abs(u * std::sin(angle) - v * std::cos(angle)) < 3 && std::hypot(u, v) < 14;
        pixel[0] = 40, pixel[1] = 160, pixel[2] = 240, pixel[3] = onBar ? 255 : 0;
      }
    }
  }
  sheet->unlockPixels();
  return sheet;
}

struct Particle {
  std::shared_ptr<zelvor::ImageSprite> sprite;
  double x, y, dx, dy;
  Clock::time_point dies;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) try {
  double const seconds = argc > 1 ? std::atof(argv[1]) : 10;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "usage: particles [seconds]\n");
    return 2;
  }
  FrameMemory const memory;
  // A fresh section's pixels cannot show which way up its rows lie: say it.
  zelvor::ScreenOptions options;
  options.sectionRowOrder = zelvor::SectionRowOrder::TopDown;
  zelvor::Screen screen(memory.deviceContext(), width, height, options);
  screen.createFillRectSprite(0, {0, 0, width, height}, 0, {zelvor::Rgb, {16, 18, 30, 0}})->show();
  auto const spark = makeSpark();
  auto walker = screen.createImageSprite(1, width / 2 - frameSize / 2, height - 60, 2, makeSheet());
  walker->setSourceRect({0, 0, frameSize, frameSize});
  walker->show();

  // Everything below belongs to the frame callback, on the render thread;
  // the main thread reads it once the Screen has stopped.
  std::mt19937 random(7);
  std::deque<Particle> particles;
  std::int32_t nextId = 2;
  long emitted = 0, retired = 0;
  std::size_t most = 0;
  // Early (the first third of the run once as many particles go as come, or
  // of a whole short run) and late (the last third): the draw times of
  // frames and the memory held, with room set aside now so that the
  // measuring itself does not grow.
  struct Phase {
    double from, to;
    std::vector<double> drawMs, memoryMiB;
  };
  double const measuredFrom = seconds >= minRunForMemory ? steadyFrom : 0;
  double const third = (seconds - measuredFrom) / 3;
  std::array<Phase, 2> phases{Phase{measuredFrom, measuredFrom + third, {}, {}},
                              Phase{seconds - third, seconds, {}, {}}};
  constexpr std::size_t kept = 1 << 14;
  for (Phase& phase : phases) phase.drawMs.reserve(kept), phase.memoryMiB.reserve(kept);
  long frames = 0;
  Clock::time_point const start = Clock::now();
  Clock::time_point last = start;
  zelvor::Event done;

  screen.addFrameCallback([&](zelvor::Screen& s) {
    Clock::time_point const now = Clock::now();
    double const elapsed = std::chrono::duration<double>(now - start).count();
    double const step = std::chrono::duration<double>(now - last).count();
    last = now;
    ++frames;
    for (Phase& phase : phases) {
      if (elapsed < phase.from || elapsed >= phase.to || phase.drawMs.size() == kept) continue;
      phase.drawMs.push_back(std::chrono::duration<double, std::milli>(s.getLastDrawTime()).count());
      if (phase.drawMs.size() % 64 == 1) phase.memoryMiB.push_back(residentMiB());
    }

    // Emit at the rate, from a point that wanders along the top.
    long const due = static_cast<long>(elapsed * emittedPerSecond);
    std::uniform_real_distribution<double> spread(-40, 40), speed(-30, 30), life(1.5, longestLife);
    for (; emitted < due; ++emitted) {
      double const x = width / 2.0 + std::sin(elapsed) * 200 + spread(random);
      auto sprite = s.createImageSprite(nextId++, static_cast<int>(x), 0, 1, spark);
      sprite->setBlendMode(zelvor::Add);
      sprite->setOpacity(static_cast<std::uint8_t>(96 + random() % 128));
      sprite->show();
      particles.push_back(
          {std::move(sprite), x, 0, speed(random), 40 + speed(random),
           now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(life(random)))});
    }
    // Fall, and go when off the picture or too old.
    for (Particle& particle : particles) {
      particle.dy += 120 * step;
      particle.x += particle.dx * step;
      particle.y += particle.dy * step;
      particle.sprite->setPosition(static_cast<int>(particle.x), static_cast<int>(particle.y));
    }
    std::erase_if(particles, [&](const Particle& particle) {
      if (particle.y < height && particle.dies > now) return false;
      s.removeSprite(particle.sprite);
      ++retired;
      return true;
    });
    most = std::max(most, particles.size());

    // The walker: the sheet's next frame every 80 ms.
    int const frame = static_cast<int>(elapsed / 0.08) % sheetFrames;
    walker->setSourceRect({frame * frameSize, 0, frame * frameSize + frameSize, frameSize});

    if (elapsed < seconds) return false;
    done.set();
    return true;
  });

  screen.start();
  bool const finished = done.wait(static_cast<std::uint32_t>(seconds * 1000) + 30000);
  screen.stop();
  if (!finished) {
    std::fprintf(stderr, "particles: the run did not end within %.0f s\n", seconds + 30);
    return 1;
  }
  if (std::exception_ptr const failure = screen.takeFailure()) std::rethrow_exception(failure);

  double const earlyFrame = median(phases[0].drawMs), lateFrame = median(phases[1].drawMs);
  double const earlyMemory = median(phases[0].memoryMiB), lateMemory = median(phases[1].memoryMiB);
  std::printf("%ld particles emitted and %ld retired in %.0f s, at most %zu at once, over %ld frames\n", emitted,
              retired, seconds, most, frames);
  std::printf("frame: %.3f ms early, %.3f ms late; memory: %.1f MiB early, %.1f MiB late\n", earlyFrame, lateFrame,
              earlyMemory, lateMemory);
  // More at once than a longest life's worth, and some were never retired.
  if (retired == 0 || static_cast<double>(most) > emittedPerSecond * (longestLife + 1)) {
    std::fprintf(stderr, "particles: %ld retired, %zu alive at once\n", retired, most);
    return 1;
  }
  if (seconds < minRunForMemory) {
    std::printf("memory not judged in a run shorter than %.0f s\n", minRunForMemory);
  } else if (lateMemory > earlyMemory + allowedGrowthMiB) {
    std::fprintf(stderr, "particles: the process grew from %.1f to %.1f MiB\n", earlyMemory, lateMemory);
    return 1;
  }
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "particles: %s\n", error.what());
  return 1;
}
