// ImageSprite: a picture, or a part of one (a frame of a sprite sheet), drawn
// with its top-left corner at a position, blended with the sprite's mode and
// opacity (the demo's row of pictures and its snowflakes). Many sprites may
// share one picture, which nobody may write while a sprite shows it.
// Threads: as every sprite (sprite.h), any.
#pragma once

#include "../image/image.h"
#include "../pixels/rect.h"
#include "../runtime/api.h"
#include "sprite.h"

#include <cstdint>
#include <memory>

namespace zelvor {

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
};

}  // namespace zelvor
