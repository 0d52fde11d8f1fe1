// ISprite: one thing drawn on a Screen, a filled rectangle (FillRectSprite)
// or a picture (ImageSprite), and the operations every sprite has. Sprites
// are made by their Screen (createFillRectSprite, createImageSprite) and
// shared with it until it removes them or goes.
//
// Threads: any thread may call any sprite operation at any time. Each call
// takes the Screen's scene lock, which the render thread holds for a whole
// frame (drawing it and running the frame callbacks): a call from another
// thread waits at most for the frame in progress, and a call from a frame
// callback does not wait at all. To change many sprites at once without a
// frame in between, hold a SceneLock (screen.h) around the calls.
//
// A change is drawn at the next frame, which redraws exactly the area it
// affects. Once removed from its Screen, or once the Screen is gone, a
// sprite still stores and answers but is never drawn again. No call here
// throws unless it says so.
#pragma once

#include "../pixels/colour.h"
#include "../pixels/rect.h"
#include "../runtime/api.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zelvor {

class ZELVOR_API ISprite {
 public:
  // The library's own part of a sprite, defined inside it.
  struct Core;

  virtual ~ISprite();
  ISprite(const ISprite&) = delete;
  ISprite& operator=(const ISprite&) = delete;

  // The id it was made with; the Screen's findSprite looks it up.
  std::int32_t getId() const;

  // Moves the top-left corner.
  void setPosition(std::int32_t x, std::int32_t y);
  std::int32_t getX() const;
  std::int32_t getY() const;
  // The screen area the sprite covers wherever it is (on the screen or not),
  // right and bottom exclusive; its far edges stop at the ends of the 32-bit
  // range.
  Rect getBounds() const;

  // A sprite starts hidden.
  void show();
  void hide();
  bool isVisible() const;

  // 0 draws nothing, 255 (the start) is opaque.
  void setOpacity(std::uint8_t opacity);
  std::uint8_t getOpacity() const;

  // Normal (the start), Add, Subtract, Multiply or InverseMultiply; any
  // other value draws nothing.
  void setBlendMode(BlendMode mode);
  BlendMode getBlendMode() const;

  // Higher priorities are drawn later, on top; sprites of equal priority in
  // the order they were made.
  void setPriority(std::int32_t priority);
  std::int32_t getPriority() const;

  // Draws the sprite only inside a rectangle of the screen; clearClipRect
  // lets it draw wherever it reaches again. The area a change redraws is
  // cut to it too.
  void setClipRect(const Rect& clip);
  void clearClipRect();
  std::optional<Rect> getClipRect() const;

  // Whether a Screen holds it: from its making until it is removed or the
  // Screen goes.
  bool isRegistered() const;

 protected:
  explicit ISprite(std::unique_ptr<Core> core);

 private:
  std::unique_ptr<Core> core;
};

}  // namespace zelvor
