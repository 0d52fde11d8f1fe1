// Built where scripts/bench.sh has not built Blend2D: no Blend2D figures.
#include "bench/blend2d_scene.h"

namespace zelvor::bench {

bool blend2dBuiltIn() { return false; }

std::unique_ptr<Blend2DFrame> makeBlend2DFrame(std::span<const DrawRecord>, std::int32_t, std::int32_t, std::uint32_t) {
  return nullptr;
}

}  // namespace zelvor::bench
