// ImageSprite: a picture, or a part of one (a frame of a sprite sheet), drawn
// with its top-left corner at a position, blended with the sprite's mode and
// opacity (the demo's row of pictures and its snowflakes). Showing the whole
// picture, its size is the picture's, read afresh each time; many sprites
// may share one picture, which nobody writes while they show it.
// Threads as for every sprite: one at a time, under the Screen's frame lock.
#pragma once

#include "../image/image.h"
#include "../pixels/rect.h"
#include "../runtime/api.h"
#include "sprite_base.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zelvor {

class ZELVOR_API ImageSprite : public SpriteBase {
 public:
  // Hidden, Normal, opaque, showing the whole picture. A null image throws
  // std::invalid_argument.
  ImageSprite(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer, std::int32_t id, std::int32_t x,
              std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image);

  std::shared_ptr<IImage> getImage() const { return image; }
  // Shows another picture, whole (an animation's next frame). A null image
  // throws std::invalid_argument and changes nothing. Reports the old and
  // the new bounds, as setPosition does.
  void setImage(std::shared_ptr<IImage> image);

  // Shows the part of the picture inside part (picture coordinates): the
  // sprite becomes as large as part, its top-left corner showing part's, and
  // whatever of part lies outside the picture shows nothing. Reports the old
  // and the new bounds.
  void setSourceRect(const Rect& part);
  // The part of the picture shown: the whole picture unless setSourceRect
  // chose a part (setImage goes back to the whole).
  Rect getSourceRect() const;

  DrawRecord getDrawRecord() const override;

 protected:
  Rect bounds() const override;

 private:
  // Released before the base's drawer and manager references.
  std::shared_ptr<IImage> image;
  std::optional<Rect> part;  // none: the whole picture
};

}  // namespace zelvor
