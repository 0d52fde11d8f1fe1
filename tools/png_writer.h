// Encodes one PNG picture with libpng's write API, to memory or to a file:
// the one PNG writer of the project, used by the picture generator, the X11
// probe's screenshots and the loader tests' fixtures. Nothing here is shared
// between calls; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvor::tools {

struct PaletteEntry {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t alpha;
};

// A picture as libpng takes it: rows top first, each row already packed for
// the colour type and bit depth (several samples share a byte below 8 bits,
// 16-bit samples are big-endian).
struct PngPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  std::vector<std::vector<std::uint8_t>> rows;
  // Palette pictures only.
  std::vector<PaletteEntry> palette;
  // How many leading palette alphas the tRNS chunk holds. Unset: all of
  // them when any alpha is not 255, else no tRNS chunk.
  std::optional<std::size_t> transparentEntries;
  // tRNS of a grey (first value) or RGB picture, in sample units.
  std::optional<std::array<std::uint16_t, 3>> transparentColour;
  bool interlaced = false;
};

// The file's bytes. Holds only the chunks libpng needs (no time stamp), so
// the same picture always gives the same bytes. Throws std::runtime_error
// when libpng refuses the picture, std::invalid_argument when the rows do
// not match the height.
std::vector<std::uint8_t> encodePng(const PngPicture& picture);

// encodePng into a file; throws std::runtime_error naming the file when it
// cannot be written.
void writePng(const std::string& fileName, const PngPicture& picture);

}  // namespace zelvor::tools
