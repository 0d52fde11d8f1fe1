// Built where libsdl2-dev is not installed: no SDL2 figures. The transforms
// the scene would draw are still given, so that zelvor's side can draw them.
#include "bench/sdl2_scene.h"

namespace zelvor::bench {

bool sdl2BuiltIn() { return false; }

std::unique_ptr<Sdl2Frame> makeSdl2Frame(std::span<const DrawRecord>, std::int32_t, std::int32_t) { return nullptr; }

}  // namespace zelvor::bench
