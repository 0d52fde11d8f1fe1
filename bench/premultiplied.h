// The one conversion of zelvor's pictures for the peers of the scene
// benchmark, which take premultiplied alpha: any of the five layouts as
// 0xAARRGGBB pixels with each colour channel multiplied by alpha / 255,
// rounded to nearest. Benchmark thread only, once per picture.
#pragma once

#include "image/image.h"

#include <cstdint>
#include <vector>

namespace zelvor::bench {

// width × height pixels, row after row with no gap.
std::vector<std::uint32_t> premultipliedPixels(const IImage& source);

}  // namespace zelvor::bench
