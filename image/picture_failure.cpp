// Telling the loader's failures apart for the user (see picture_failure.h).
// Reads the file's first bytes again for an invalid-format failure; any
// thread.
#include "image/picture_failure.h"

#include "image/file_stream_reader.h"
#include "image/png_loader.h"
#include "platform/win32.h"
#include "runtime/exception.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace zelvor {
namespace {

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t readBigEndian(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// A PNG starts with its signature and then the header chunk, whose first
// fields are the width and the height.
const char* invalidFormatCause(const char* fileName) {
  std::array<std::uint8_t, 24> start{};
  std::uint32_t got = 0;
  try {
    FileStreamReader file(fileName);
    got = file.read(start.data(), static_cast<std::uint32_t>(start.size()));
  } catch (const std::exception&) {
    return "cannot read the file";
  }
  if (got < pngSignature.size() || std::memcmp(start.data(), pngSignature.data(), pngSignature.size()) != 0) {
    return "not a PNG picture";
  }
  if (got == start.size() && std::memcmp(&start[12], "IHDR", 4) == 0 &&
      (readBigEndian(&start[16]) > PngLoader::maxImageDimension ||
       readBigEndian(&start[20]) > PngLoader::maxImageDimension)) {
    return "picture too large";
  }
  return "damaged PNG picture";
}

const char* systemCause(std::uint32_t errorCode) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such file";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_BAD_FILE_TYPE: return "not a regular file";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "out of memory";
    default: return "cannot read the file";
  }
}

const char* causeOf(const char* fileName, const std::exception& failure) {
  if (const auto* system = dynamic_cast<const Win32Exception*>(&failure)) return systemCause(system->errorCode);
  if (dynamic_cast<const IoException*>(&failure) != nullptr) return invalidFormatCause(fileName);
  // The image refuses sizes it cannot address, and an allocation of a
  // picture's size is the one that fails first when memory runs short.
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return "picture too large";
  // The loader's only plain Exception: libpng could not get its structures.
  if (dynamic_cast<const Exception*>(&failure) != nullptr) return "out of memory";
  return "cannot read the file";
}

}  // namespace

PictureFailure describePictureFailure(const char* fileName, const std::exception& failure) {
  std::string message = std::string("cannot load picture \"") + fileName + "\": " + failure.what();
  if (const auto* system = dynamic_cast<const Win32Exception*>(&failure)) {
    message += " (error " + std::to_string(system->errorCode) + ")";
  }
  return {causeOf(fileName, failure), std::move(message)};
}

}  // namespace zelvor
