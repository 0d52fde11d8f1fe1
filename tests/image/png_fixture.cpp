// Encoding of test pictures with the project's PNG writer, and the plain
// model of the loader's output. The model works per pixel on the sample
// values and shares nothing with the loader.
#include "tests/image/png_fixture.h"

#include "tools/png_writer.h"

#include <sstream>
#include <stdexcept>

namespace zelvor::test {

namespace {

// Rows as PNG stores them: samples below 8 bits packed from the high bits of
// each byte, 16-bit samples big-endian.
std::vector<std::vector<std::uint8_t>> packRows(const PngFixture& f) {
  // The number of samples in one row, not bytes.
  std::size_t const perRow = std::size_t(f.width) * channelsOf(f.colourType);
  std::vector<std::vector<std::uint8_t>> rows(f.height);
  for (std::uint32_t y = 0; y < f.height; ++y) {
    auto& row = rows[y];
    // The row length in bytes is rounded up. Seven grey samples at 2 bits make 14 bits, so 2
    // bytes.
    row.assign((perRow * f.bitDepth + 7) / 8, 0);
    for (std::size_t i = 0; i < perRow; ++i) {
      std::uint16_t const value = f.samples[y * perRow + i];
      if (f.bitDepth == 16) {
        row[2 * i] = std::uint8_t(value >> 8);
        row[2 * i + 1] = std::uint8_t(value);
      } else {
        std::size_t const bit = i * f.bitDepth;
        // The shift puts the sample at its bit offset counted from the high end of the byte. At 2
        // bits, sample i = 1 starts at bit 2 and shifts by 8 − 2 − 2 = 4, landing in bits 5..4.
        row[bit / 8] |= std::uint8_t(value << (8 - f.bitDepth - bit % 8));
      }
    }
  }
  return rows;
}

std::uint8_t to8Bits(std::uint16_t sample, int bitDepth) {
  if (bitDepth == 16) return std::uint8_t(sample >> 8);
  // Low depths scale linearly to 0..255: 2-bit value 2 gives 2 × 255 / 3 = 170. For 16 bits the
  // high byte is kept.
  return std::uint8_t(sample * 255 / ((1 << bitDepth) - 1));
}

}  // namespace

int channelsOf(int colourType) {
  // Colour types 2 (RGB), 4 (grey + alpha) and 6 (RGBA) have several channels. Grey (0) and
  // palette (3) have one.
  switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

std::vector<std::uint8_t> encodePng(const PngFixture& f) {
  tools::PngPicture picture;
  picture.width = f.width;
  picture.height = f.height;
  picture.colourType = f.colourType;
  picture.bitDepth = f.bitDepth;
  picture.interlaced = f.interlaced;
  picture.rows = packRows(f);
  for (std::size_t i = 0; i < f.palette.size(); ++i) {
    // Entries past paletteAlpha are written as opaque.
    std::uint8_t const alpha = i < f.paletteAlpha.size() ? f.paletteAlpha[i] : 255;
    picture.palette.push_back({f.palette[i][0], f.palette[i][1], f.palette[i][2], alpha});
  }
  picture.transparentEntries = f.paletteAlpha.size();
  picture.transparentColour = f.transparentColour;
  try {
    return tools::encodePng(picture);
  } catch (const std::runtime_error&) {
    // The rethrow names the fixture, so a case that libpng cannot write is identifiable.
    throw std::runtime_error("libpng cannot write " + describe(f));
  }
}

ExpectedPicture expectedDecode(const PngFixture& f) {
  ExpectedPicture picture;
  // Either a transparent colour or palette alphas count as tRNS, whatever the colour type.
  bool const hasTrns = f.transparentColour.has_value() || !f.paletteAlpha.empty();
  switch (f.colourType) {
    // Grey with tRNS becomes GrayAlpha16, two bytes a pixel. RGB and palette pictures gain an
    // alpha byte only with tRNS. Type 6 and any unknown type fall to Bgra32.
    case 0: picture.format = hasTrns ? GrayAlpha16 : Gray8; break;
    case 4: picture.format = GrayAlpha16; break;
    case 2:
    case 3: picture.format = hasTrns ? Bgra32 : Bgr24; break;
    default: picture.format = Bgra32; break;
  }
  picture.pitch = std::int32_t(f.width) * bytesPerPixel(picture.format);
  int const channels = channelsOf(f.colourType);
  auto& out = picture.bytes;
  for (std::size_t pixel = 0; pixel < std::size_t(f.width) * f.height; ++pixel) {
    const std::uint16_t* s = &f.samples[pixel * channels];
    auto to8 = [&](int channel) { return to8Bits(s[channel], f.bitDepth); };
    switch (f.colourType) {
      case 0:
        out.push_back(to8(0));
        // Transparency compares the raw sample at its own depth, before scaling to 8 bits.
        if (hasTrns) out.push_back(s[0] == (*f.transparentColour)[0] ? 0 : 255);
        break;
      case 4: out.insert(out.end(), {to8(0), to8(1)}); break;
      case 2:
        // Channels are written blue first.
        out.insert(out.end(), {to8(2), to8(1), to8(0)});
        if (hasTrns) {
          auto const& t = *f.transparentColour;
          out.push_back(s[0] == t[0] && s[1] == t[1] && s[2] == t[2] ? 0 : 255);
        }
        break;
      case 3: {
        auto const& entry = f.palette.at(s[0]);
        out.insert(out.end(), {entry[2], entry[1], entry[0]});
        // A palette index past the tRNS entries is opaque.
        if (hasTrns) out.push_back(s[0] < f.paletteAlpha.size() ? f.paletteAlpha[s[0]] : 255);
        break;
      }
      default: out.insert(out.end(), {to8(2), to8(1), to8(0), to8(3)}); break;
    }
  }
  return picture;
}

std::string describe(const PngFixture& f) {
  std::ostringstream text;
  text << "colour type " << f.colourType << ", " << f.bitDepth << " bits, " << f.width << " x " << f.height
       << (f.interlaced ? ", interlaced" : "") << (f.transparentColour || !f.paletteAlpha.empty() ? ", tRNS" : "");
  return text.str();
}

}  // namespace zelvor::test
