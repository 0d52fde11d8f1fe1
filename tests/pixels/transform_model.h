// A plain model of drawing a transformed picture, written from the stated
// rules (transform_sampling.h's comment) and sharing no code with pixels/:
// for each destination pixel, where its centre lands in the turned picture,
// which picture pixel or pixels that is by undoing the turn and the flip case
// by case, the weighing, the tint and the blend of reference_model.h.
// Positions in plain 64-bit integers with floor divisions written out, one
// pixel at a time. Test thread only.
#pragma once

#include "pixels/rect.h"
#include "reference_model.h"

#include <cstdint>

namespace model {

struct Transform {
  zelvor::Rect part;         // picture coordinates
  zelvor::Rect destination;  // screen coordinates
  int flip;                  // bit 0 horizontal, bit 1 vertical
  int turns;                 // clockwise quarter turns, 0..3
  bool linear;
  bool tinted;
  int tintRed, tintGreen, tintBlue;
  int mode;
  int opacity;
};

// The pixel drawn at destination index (i, j) of the transform, before
// blending: false when the pixel is not drawn.
struct Sample {
  int blue, green, red, fourth;  // fourth: alpha for formats with one
};
bool sample(const SourceFrame& source, const Transform& t, int i, int j, Sample& out);

// Draws the pixels of clip (screen coordinates) inside the destination into
// a frame that shows screen rows from frameTop on, columns from 0.
void drawTransformed(Frame& frame, int frameTop, const SourceFrame& source, const Transform& t,
                     const zelvor::Rect& clip);

}  // namespace model
