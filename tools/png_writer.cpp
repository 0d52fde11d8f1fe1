// libpng's write path behind encodePng and writePng. libpng reports errors by
// a long jump: the jump target lives in encodeRows, whose frame holds only
// trivially destructible locals, so the jump skips no destructor; the write
// callback catches everything before it leaves through png_error.
#include "tools/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zelvor::tools {
namespace {

// Used by File so that an early throw still closes the stream.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng requires its error callback never to return. This one jumps back to the setjmp in
// encodeRows with the value 1.
[[noreturn]] void errorProc(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped; only errors stop encoding.
void warningProc(png_structp, png_const_charp) {}

void writeProc(png_structp png, png_bytep data, std::size_t length) {
  // The io pointer is the vector that encodePng registered through png_set_write_fn.
  auto* const out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool written = false;
  // A C++ exception must not unwind through libpng's C frames. A failed append is therefore caught
  // and turned into png_error, which leaves by long jump.
  try {
    out->insert(out->end(), data, data + length);
    written = true;
  } catch (...) {
  }
  if (!written) png_error(png, "out of memory");
}

// Output goes to memory, so there is nothing to flush.
void flushProc(png_structp) {}

std::size_t transparentEntries(const PngPicture& picture) {
  // An explicit count is capped at the palette size: 6 with a 4-entry palette gives 4.
  if (picture.transparentEntries) return std::min(*picture.transparentEntries, picture.palette.size());
  bool const translucent = std::any_of(picture.palette.begin(), picture.palette.end(),
                                       [](const PaletteEntry& entry) { return entry.alpha != 255; });
  // Returning 0 means no tRNS chunk is written.
  return translucent ? picture.palette.size() : 0;
}

// Returns false when libpng failed.
bool encodeRows(png_structp png, png_infop info, const PngPicture& picture, png_bytepp rows, png_colorp colours,
                png_bytep alphas, int alphaCount, png_color_16p colour) {
  // setjmp returns 0 when first called and nonzero when errorProc jumps back. Any libpng failure
  // in the calls below therefore lands here and returns false.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colourType,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A picture without a palette writes no PLTE chunk.
  if (!picture.palette.empty()) png_set_PLTE(png, info, colours, static_cast<int>(picture.palette.size()));
  if (alphaCount > 0) png_set_tRNS(png, info, alphas, alphaCount, nullptr);
  // The colour form of tRNS is used for grey and RGB pictures, and it takes no palette alphas.
  if (picture.transparentColour) png_set_tRNS(png, info, nullptr, 0, colour);
  // The order of these three calls is required: header chunks first, then the rows, then the
  // closing chunks.
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const PngPicture& picture) {
  // Checked before libpng reads height rows through the pointer array.
  if (picture.rows.size() != picture.height) throw std::invalid_argument("wrong number of rows");
  std::vector<png_bytep> rows;
  // const_cast is needed because libpng's row type is not const.
  for (const std::vector<std::uint8_t>& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  for (const PaletteEntry& entry : picture.palette) {
    // libpng takes palette colours and palette alphas as separate arrays, so each entry is split
    // into both.
    colours.push_back(png_color{entry.red, entry.green, entry.blue});
    alphas.push_back(entry.alpha);
  }
  png_color_16 colour{};
  if (picture.transparentColour) {
    // A grey picture's single value is the first element, which also serves as red.
    colour.gray = (*picture.transparentColour)[0];
    colour.red = (*picture.transparentColour)[0];
    colour.green = (*picture.transparentColour)[1];
    colour.blue = (*picture.transparentColour)[2];
  }

  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorProc, warningProc);
  // The info struct is created only when the write struct exists.
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // ok is false when either creation failed; encoding then never starts.
  bool ok = info != nullptr;
  if (ok) {
    png_set_write_fn(png, &out, writeProc, flushProc);
    ok = encodeRows(png, info, picture, rows.data(), colours.data(), alphas.data(),
                    static_cast<int>(transparentEntries(picture)), &colour);
  }
  // Runs on both success and failure, freeing whatever was created.
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!ok) throw std::runtime_error("libpng cannot encode the picture");
  return out;
}

void writePng(const std::string& fileName, const PngPicture& picture) {
  // Checked here as well, so no file is created for a picture with the wrong row count.
  if (picture.rows.size() != picture.height) throw std::invalid_argument("\"" + fileName + "\": wrong number of rows");
  File file(std::fopen(fileName.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create \"" + fileName + "\": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  try {
    bytes = encodePng(picture);
  } catch (const std::runtime_error&) {
    throw std::runtime_error("cannot write \"" + fileName + "\"");
  }
  bool const written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // fclose flushes: a full disk shows up only here.
  if (!written || std::fclose(file.release()) != 0) throw std::runtime_error("cannot write \"" + fileName + "\"");
}

}  // namespace zelvor::tools
