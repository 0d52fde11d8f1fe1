// ImageSprite: a picture, or a part of one (a frame of a sprite sheet), drawn
// with its top-left corner at a position, blended with the sprite's mode and
// opacity (the demo's row of pictures and its snowflakes); mirrored, turned
// by quarter turns, stretched to a size of its own and tinted, as a program
// chooses. Many sprites may share one picture, which nobody may write while
// a sprite shows it.
//
// How a transformed picture is drawn, in this order: the part of the picture
// shown is mirrored (setFlip), then turned clockwise (setTurns), then
// stretched over the sprite's size (setSize, with setFilter's sampling),
// then each pixel's blue, green and red are multiplied by the tint's
// (setTint), before the blend. Destination pixel i of an axis of D pixels,
// where the turned part has T, samples the turned part at
// q(i) = floor((2i + 1) × T × 2^15 / D) in 16.16 fixed point (pixel centres):
// nearest takes pixel q >> 16; linear weighs the two pixels around
// q − 2^15 per axis by its low 16 bits (taken to 8), the four products
// summed and rounded once, half up, with neighbours held inside the part. A
// pixel is drawn only where pixel q >> 16 lies inside the part and the
// picture. A tinted channel is (c × t') >> 8, t' being t with 255 taken as
// 256, so a white tint changes nothing.
//
// Threads: as every sprite (sprite.h), any.
#pragma once

#include "../image/image.h"
#include "../pixels/colour.h"
#include "../pixels/rect.h"
#include "../runtime/api.h"
#include "sprite.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zelvor {

enum class Flip : std::uint8_t { Neither, Horizontal, Vertical, Both };

// Clockwise.
enum class QuarterTurns : std::uint8_t { Zero, One, Two, Three };

// How a stretched picture is sampled.
enum class ScaleFilter : std::uint8_t { Nearest, Linear };

class ZELVOR_API ImageSprite : public ISprite {
 public:
  // Made only by the library (Screen::createImageSprite).
  explicit ImageSprite(std::unique_ptr<Core> core);

  std::shared_ptr<IImage> getImage() const;
  // Shows another picture, whole (an animation's next frame). A null image
  // throws std::invalid_argument and changes nothing.
  void setImage(std::shared_ptr<IImage> image);

  // Shows the part of the picture inside part (picture coordinates): the
  // sprite becomes as large as part, its top-left corner showing part's,
  // and whatever of part lies outside the picture shows nothing.
  void setSourceRect(const Rect& part);
  // The part of the picture shown: the whole picture unless setSourceRect
  // chose a part (setImage goes back to the whole).
  Rect getSourceRect() const;

  // Mirrors the picture; Flip::Neither (the start) shows it as it is.
  void setFlip(Flip flip);
  Flip getFlip() const;

  // Turns the picture clockwise; an odd number of quarter turns swaps the
  // sprite's natural width and height.
  void setTurns(QuarterTurns turns);
  QuarterTurns getTurns() const;

  // Stretches the picture over width × height pixels instead of its natural
  // size (the part shown, turned); a side below 1 draws nothing. resetSize
  // goes back to the natural size, which follows the picture and the part.
  void setSize(std::int32_t width, std::int32_t height);
  void resetSize();
  // The size drawn: the one set, or the natural one.
  std::int32_t getWidth() const;
  std::int32_t getHeight() const;

  // How a stretched picture is sampled: Nearest (the start) or Linear.
  void setFilter(ScaleFilter filter);
  ScaleFilter getFilter() const;

  // Multiplies each drawn pixel's colour by the colour's (its red, green and
  // blue as toPixel gives them; a white tint changes nothing). clearTint
  // goes back to none.
  void setTint(const Colour& colour);
  void clearTint();
  std::optional<Colour> getTint() const;
};

}  // namespace zelvor
