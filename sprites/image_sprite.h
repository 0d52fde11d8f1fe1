// ImageSprite: a picture drawn with its top-left corner at a position,
// blended with the sprite's mode and opacity (the demo's row of pictures and
// its snowflakes). Its size is always its picture's, read afresh each time;
// many sprites may share one picture, which nobody writes after loading.
// Threads as for every sprite: one at a time, under the Screen's frame lock.
#pragma once

#include "../image/image.h"
#include "../pixels/rect.h"
#include "../runtime/api.h"
#include "sprite_base.h"

#include <cstdint>
#include <memory>

namespace zelvor {

class ZELVOR_API ImageSprite : public SpriteBase {
 public:
  // Hidden, Normal, opaque. The image must not be null.
  ImageSprite(std::weak_ptr<SpriteManager> manager, std::weak_ptr<SpriteDrawer> drawer, std::int32_t id, std::int32_t x,
              std::int32_t y, std::int32_t priority, std::shared_ptr<IImage> image);

  std::shared_ptr<IImage> getImage() const { return image; }

  DrawRecord getDrawRecord() const override;

 protected:
  Rect bounds() const override;

 private:
  // Released before the base's drawer and manager references.
  std::shared_ptr<IImage> image;
};

}  // namespace zelvor
