// Sprites drawn the ways games draw them: a walker animated from a sprite
// sheet that mirrors itself when it turns round, grows as it comes near and
// shrinks as it walks away (stretched, sampled linearly), and flashes red
// for a few frames whenever a ball hits it (a tint); the stage it walks on is
// a window of the picture that nothing drawn on it leaves (a clip).
//
//   walker [frames]      (default 240)
//
// Frames are drawn on demand into memory the program gives by pointer, with
// no display. At the end it says how often the walker turned and was hit,
// and fails (exit code 1) when a frame does not show what the program set:
// the walker facing its way, at its size, red while it flashes, nothing of
// it outside the stage.
#include <zelvor/image/image.h>
#include <zelvor/screen/screen.h>
#include <zelvor/sprites/fill_rect_sprite.h>
#include <zelvor/sprites/image_sprite.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

namespace {

constexpr int width = 480, height = 320;
constexpr int sheetFrames = 6, frameSize = 32;
constexpr zelvor::Rect stage{40, 40, 440, 300};
// Backdrop and sky as drawn; white tinted by (255, 48, 32): each channel
// (c × t) >> 8, with 255 counting as 256.
constexpr std::uint32_t backdrop = 0x1E1E28, sky = 0x9CC8F0, flashRed = 0xFF2F1F;

// A sprite sheet of sheetFrames frames side by side: a figure whose legs
// swing, a dark nose on the right of its head so that mirroring shows. Straight alpha, the
// background transparent.
std::shared_ptr<zelvor::Image> makeSheet() {
  auto sheet = std::make_shared<zelvor::Image>(sheetFrames * frameSize, frameSize, zelvor::Bgra32);
  std::uint8_t* const pixels = sheet->lockPixels();
  auto const put = [&](int x, int y, std::uint32_t argb) {
    std::uint8_t* p = pixels + y * sheet->getPitch() + x * 4;
    p[0] = static_cast<std::uint8_t>(argb);
    p[1] = static_cast<std::uint8_t>(argb >> 8);
    p[2] = static_cast<std::uint8_t>(argb >> 16);
    p[3] = static_cast<std::uint8_t>(argb >> 24);
  };
  for (int frame = 0; frame < sheetFrames; ++frame) {
    int const left = frame * frameSize;
    int const swing = (frame < sheetFrames / 2 ? frame : sheetFrames - frame) * 2 - 3;
    for (int y = 0; y < frameSize; ++y) {
      for (int x = 0; x < frameSize; ++x) {
        bool const head = (x - 16) * (x - 16) + (y - 7) * (y - 7) <= 25;
        bool const nose = x >= 20 && x <= 22 && y >= 6 && y <= 8;
        bool const body = x >= 13 && x <= 18 && y >= 12 && y <= 21;
        bool const legs = y >= 22 && (x == 15 + swing * (y - 21) / 4 || x == 16 - swing * (y - 21) / 4);
        std::uint32_t colour = 0x00000000;
        if (head || body || legs) colour = 0xFFFFFFFF;
        if (nose) colour = 0xFF202020;
        put(left + x, y, colour);
      }
    }
  }
  return sheet;
}

// Pixels 0x??RRGGBB, top row first, with no padding: the program's own
// frame, which it might hand to a video encoder.
struct Frame {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(width) * height);
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + std::size_t(x)] & 0xFFFFFF; }
};

int fail(int frame, const char* what) {
  std::fprintf(stderr, "walker: frame %d: %s\n", frame, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) try {
  int const frameCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 240;
  Frame frame;
  zelvor::Screen screen(zelvor::PixelMemory{frame.pixels.data(), width * 4, width, height});

  screen.createFillRectSprite(0, {0, 0, width, height}, 0, {zelvor::Rgb, {30, 30, 40, 0}})->show();
  screen.createFillRectSprite(1, stage, 1, {zelvor::Rgb, {0x9C, 0xC8, 0xF0, 0}})->show();

  auto const sheet = makeSheet();
  auto const walker = screen.createImageSprite(2, stage.left, 200, 3, sheet);
  walker->setSourceRect({0, 0, frameSize, frameSize});
  walker->setFilter(zelvor::ScaleFilter::Linear);
  walker->setClipRect(stage);
  walker->show();

  auto const ball = screen.createFillRectSprite(3, {0, 0, 8, 8}, 4, {zelvor::Rgb, {250, 220, 40, 0}});
  ball->setClipRect(stage);

  int x = stage.left, direction = 1, turns = 0, hits = 0, flash = 0;
  int ballX = 0, ballY = 0, ballDx = 0, ballDy = 0;
  for (int n = 0; n < frameCount; ++n) {
    // Walk, and turn round at the stage's edges: the picture mirrors.
    x += 5 * direction;
    if (x < stage.left - 8 || x > stage.right - 40) {
      direction = -direction;
      ++turns;
      walker->setFlip(direction < 0 ? zelvor::Flip::Horizontal : zelvor::Flip::Neither);
    }
    // Near (low on the stage) it is large, far (high) it is small.
    int const depth = (n / 2) % 120;
    int const y = 110 + (depth < 60 ? depth : 120 - depth) * 2;
    int const size = frameSize + (y - 110) / 2;
    walker->setSourceRect({(n % sheetFrames) * frameSize, 0, (n % sheetFrames + 1) * frameSize, frameSize});
    walker->setSize(size, size);
    walker->setPosition(x, y - size);

    // A ball thrown at the walker every 40 frames; a hit flashes it red.
    if (n % 40 == 0) {
      ballX = stage.right - 20;
      ballY = stage.top + 10;
      ballDx = (x - ballX) / 20;
      ballDy = (y - size / 2 - ballY) / 20;
      ball->show();
    }
    ballX += ballDx;
    ballY += ballDy;
    ball->setPosition(ballX, ballY);
    zelvor::Rect const walkerArea = walker->getBounds();
    bool const hit = ball->isVisible() && ballX + 8 > walkerArea.left && ballX < walkerArea.right &&
                     ballY + 8 > walkerArea.top && ballY < walkerArea.bottom;
    if (hit) {
      ball->hide();
      ++hits;
      flash = 6;
    }
    if (flash > 0) {
      walker->setTint({zelvor::Rgb, {255, 48, 32, 0}});
      --flash;
    } else {
      walker->clearTint();
    }

    screen.renderFrame();

    // The head's white shows where the walker faces and how large it is:
    // its centre lies a quarter of the way down, in the middle.
    int const headX = x + size / 2;
    int const headY = y - size + size * 7 / frameSize;
    std::uint32_t const head = frame.at(headX, headY);
    bool const tinted = walker->getTint().has_value();
    if (headX < stage.left || headX >= stage.right) {
      // Cut away by the clip.
      if (head != backdrop) return fail(n, "the walker's head was drawn outside the stage");
    } else if (head != (tinted ? flashRed : 0xFFFFFF)) {
      return fail(
          n, tinted ? "the walker does not flash red when hit" : "the walker's head is not where its size puts it");
    }
    // The nose shows which way the walker faces: right as drawn, left
    // mirrored.
    int const noseColumn = direction < 0 ? frameSize - 1 - 21 : 21;
    int const noseX = x + (noseColumn * size + size / 2) / frameSize;
    int const noseY = y - size + (7 * size + size / 2) / frameSize;
    if (!tinted && noseX >= stage.left && noseX < stage.right && frame.at(noseX, noseY) != 0x202020) {
      return fail(n, "the walker does not face the way it walks");
    }
    // At the stage's edges the walker is cut by its clip.
    for (int row = y - size; row < y; ++row) {
      if (frame.at(stage.left - 1, row) != backdrop || frame.at(stage.right, row) != backdrop) {
        return fail(n, "the walker was drawn outside the stage");
      }
    }
  }
  if (frame.at(stage.left, stage.top) != sky) return fail(frameCount, "the stage is not the sky's colour");
  std::printf("walker: %d frames, turned %d times, hit %d times\n", frameCount, turns, hits);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "walker: %s\n", error.what());
  return 1;
}
