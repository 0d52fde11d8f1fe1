// The transforms of the SDL2 scene's sprites (sdl2_scene.h), picked from each
// record's index alone, so that any peer and zelvor's own side of the scene
// draw the same. Pure: any thread.
#include "bench/sdl2_scene.h"

#include <algorithm>

namespace zelvor::bench {

SpriteTransform transformOf(std::size_t index, const DrawRecord& record) {
  // Every sprite stretched, by turns up, down and up a little; its picture
  // flipped one way, the other or both; turned by 0 to 3 quarters; tinted.
  constexpr std::int32_t numerators[] = {3, 3, 5};
  constexpr std::int32_t denominators[] = {2, 4, 4};
  std::size_t const scale = index % 3;
  auto const stretched = [&](std::int32_t size) {
    return std::max(1, static_cast<std::int32_t>(std::int64_t{size} * numerators[scale] / denominators[scale]));
  };
  std::int32_t const width = stretched(record.rect.right - record.rect.left);
  std::int32_t const height = stretched(record.rect.bottom - record.rect.top);
  std::size_t const flip = index % 3 + 1;
  auto const channel = [&](std::size_t step) { return static_cast<std::uint8_t>(255 - index * step % 112); };
  return {rectAt(record.rect.left, record.rect.top, width, height),
          (flip & 1) != 0,
          (flip & 2) != 0,
          static_cast<std::int32_t>(index / 3 % 4),
          {channel(37), channel(53), channel(71)}};
}

}  // namespace zelvor::bench
