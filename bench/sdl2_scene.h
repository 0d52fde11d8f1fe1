// A scene's frame drawn by SDL2's software renderer in the benchmark's own
// process, every sprite transformed: the yardstick for zelvor's transformed
// pictures. Each picture record is drawn with SDL_RenderCopyEx, stretched,
// flipped or turned and tinted as transformOf says, into an SDL_Surface of
// the frame's size (no window); fills as rectangles. Built only where
// Debian's libsdl2-dev is installed; elsewhere makeSdl2Frame returns nothing
// and the SDL2 figures are left out. Used on the benchmark's thread only.
#pragma once

#include "pixels/rect.h"
#include "sprites/draw_record.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zelvor::bench {

// How the transformed scene draws the picture record of the given index, so
// that zelvor's side of the scene can draw exactly the same: the record's
// rectangle stretched about its top-left corner, a flip and a clockwise
// quarter turn, and a tint, all picked from the index.
struct SpriteTransform {
  Rect destination;
  bool flipHorizontally;
  bool flipVertically;
  std::int32_t quarterTurns;  // clockwise, 0..3
  std::uint8_t tint[3];       // red, green, blue
};
SpriteTransform transformOf(std::size_t index, const DrawRecord& record);

class Sdl2Frame {
 public:
  virtual ~Sdl2Frame() = default;
  // One SDL_RenderCopyEx (or SDL_RenderFillRect) per record, in order, into
  // the whole frame.
  virtual void compose() = 0;
};

// Whether this build has SDL2 (libsdl2-dev was found).
bool sdl2BuiltIn();

// Makes a texture of every picture the records show, once, here. Empty when
// SDL2 is not built in or its software renderer cannot be had.
std::unique_ptr<Sdl2Frame> makeSdl2Frame(std::span<const DrawRecord> records, std::int32_t width, std::int32_t height);

}  // namespace zelvor::bench
