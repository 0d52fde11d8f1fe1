// A scene's frame drawn by Blend2D in the benchmark's own process, as a
// yardstick for zelvor: synchronously on the caller's thread, or with
// Blend2D's own worker threads. Built only where scripts/bench.sh has built
// Blend2D (ZELVOR_BLEND2D_DIR); elsewhere makeBlend2DFrame returns nothing and
// the Blend2D figures are left out. Used on the benchmark's thread only (the
// workers are Blend2D's, inside compose).
#pragma once

#include "image/image.h"
#include "sprites/draw_record.h"

#include <cstdint>
#include <memory>
#include <span>

namespace zelvor::bench {

class Blend2DFrame {
 public:
  virtual ~Blend2DFrame() = default;
  // Draws every record into the whole frame, one call each, and returns when
  // the frame is finished.
  virtual void compose() = 0;
  // The frame as last composed, into a Bgrx32 image of the frame's size.
  virtual void copyTo(IImage& target) const = 0;
};

// Whether this build has Blend2D (ZELVOR_BLEND2D_DIR held a build of it).
bool blend2dBuiltIn();

// Converts every picture the records show to premultiplied alpha once, here.
// Records other than Normal and Add are skipped (the scenes have none).
// drawingThreads 1 draws synchronously on the caller's thread; n > 1 hands
// the frame to n - 1 of Blend2D's pool threads beside the caller. Empty when
// Blend2D is not built in; throws std::runtime_error when it fails.
std::unique_ptr<Blend2DFrame> makeBlend2DFrame(std::span<const DrawRecord> records, std::int32_t width,
                                               std::int32_t height, std::uint32_t drawingThreads);

}  // namespace zelvor::bench
