// Whether an IImage is exactly the library's own Image, not another class
// and not one derived from it. Such an image keeps its pixels where they are
// and needs no lock, and code that knows it holds one reads it with plain
// loads (qualified calls, Image::getWidth) instead of virtual calls: a small
// sprite's drawing makes a dozen of them.
#pragma once

#include "image/image.h"

#include <type_traits>
#include <typeinfo>

namespace zelvor {

// The image as an Image when it is exactly one, else null.
template <class Base>
requires std::is_same_v<std::remove_const_t<Base>, IImage>
auto* exactImage(Base& image) {
  using Exact = std::conditional_t<std::is_const_v<Base>, const Image, Image>;
  return typeid(image) == typeid(Image) ? static_cast<Exact*>(&image) : nullptr;
}

}  // namespace zelvor
