// Everything a sprite is, as plain values: what its public operations store
// and what the render side is handed with each change. A sprite keeps one
// under its Screen's frame lock; the render side keeps none, only what it
// works out from one (draw_record.h, render/draw_item.h).
#pragma once

#include "image/image.h"
#include "pixels/colour.h"
#include "pixels/rect.h"
#include "sprites/draw_record.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace zelvor {

enum class SpriteKind : std::uint8_t { FillRect, Image };

struct SpriteState {
  SpriteKind kind = SpriteKind::FillRect;
  std::int32_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t priority = 0;
  bool visible = false;
  BlendMode blendMode = Normal;
  std::uint8_t opacity = 255;

  // A fill: right minus left and bottom minus top as made or last sized,
  // negative for a rect stored inverted. 64-bit: a rect may span more than
  // half the 32-bit range.
  std::int64_t width = 0;
  std::int64_t height = 0;
  Colour colour{};

  // A picture, never null, its size as it was given (nobody changes a
  // picture a sprite shows), and the part of it shown (none: all of it).
  std::shared_ptr<IImage> image;
  std::int32_t pictureWidth = 0;
  std::int32_t pictureHeight = 0;
  std::optional<Rect> part;
  // How it is drawn (image_sprite.h): mirrored (bit 0 horizontally, bit 1
  // vertically), turned clockwise, stretched to a size of its own, sampled
  // linearly, tinted by a colour.
  std::uint8_t flip = 0;
  std::uint8_t turns = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> size;
  bool linear = false;
  std::optional<Colour> tint;

  // Any sprite: the screen rectangle it draws inside.
  std::optional<Rect> clip;

  // Takes the picture and its size.
  void setPicture(std::shared_ptr<IImage> picture);

  // The part of the picture shown, in picture coordinates.
  Rect sourceRect() const { return part.value_or(Rect{0, 0, pictureWidth, pictureHeight}); }
  // A picture's size as drawn: the size set, or the part's turned.
  std::pair<std::int64_t, std::int64_t> drawnSize() const {
    if (size) return *size;
    Rect const shown = sourceRect();
    std::int64_t const w = std::int64_t{shown.right} - shown.left;
    std::int64_t const h = std::int64_t{shown.bottom} - shown.top;
    return turns % 2 == 0 ? std::pair(w, h) : std::pair(h, w);
  }
  // The screen area the sprite covers, unclipped; its far edges stop at the
  // ends of the 32-bit range. Inline: every move asks for it.
  Rect bounds() const {
    if (kind == SpriteKind::FillRect) return rectAt(x, y, width, height);
    auto const [w, h] = drawnSize();
    return rectAt(x, y, w, h);
  }
  // Whether a picture is drawn any other way than as it is: a white tint
  // changes nothing.
  bool isTransformed() const;
  // What the sprite draws, as the drawing operations take it.
  DrawRecord record() const;
};

}  // namespace zelvor
