// Broken PNG input: each must end as the invalid-format IoException of the
// constructor (header) or of loadImpl (image data), whatever the cause (bad
// bytes, a short file, a failing stream, a picture too large to allocate),
// with no file left open.
#include "image/load_image.h"
#include "image/png_loader.h"
#include "platform/win32.h"
#include "runtime/exception.h"
#include "tests/image/memory_stream_reader.h"
#include "tests/image/png_fixture.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zelvor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The exact `what()` texts of the loader's invalid-format failure, one for the constructor and one
// for loadImpl. CorruptCase keeps a reference to one of these two, so they must outlive every
// case.
const std::string headerFailure = "Invalid file format in zelvor::PngLoader::PngLoader method.";
const std::string rowFailure = "Invalid file format in zelvor::PngLoader::loadImpl method.";

// A 32 × 32 RGB picture of noise: its image data does not compress, so it
// spans many reads and can be cut in the middle.
Bytes noisePng(bool interlaced = false) {
  test::PngFixture f;
  f.width = 32;
  f.height = 32;
  f.colourType = 2;
  f.interlaced = interlaced;
  // The fixed seed gives the same bytes on every run, so offsets found in one call's output also
  // hold for another call with the same arguments.
  std::mt19937 random(5);
  f.samples.resize(32 * 32 * 3);
  // Masking keeps each sample within 0..255.
  for (auto& value : f.samples) value = std::uint16_t(random() & 0xff);
  return test::encodePng(f);
}

// PNG stores chunk lengths, sizes and CRCs as 4-byte big-endian values.
std::uint32_t readBigEndian(const Bytes& bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

void writeBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (24 - 8 * i));
}

// Offset of the named chunk's length field.
std::size_t chunkAt(const Bytes& bytes, const char* type) {
  // The walk starts after the 8-byte signature. Each chunk takes 4 length bytes, 4 type bytes, its
  // data and 4 CRC bytes, so the next one is 12 + length further on. IHDR at 8 with length 13 puts
  // the next chunk at 33. The loop stops once fewer than 8 bytes remain for a length and a type.
  for (std::size_t at = 8; at + 8 <= bytes.size(); at += 12 + readBigEndian(bytes, at)) {
    if (std::memcmp(&bytes[at + 4], type, 4) == 0) return at;
  }
  // A missing chunk throws, which fails whichever test is building its cases.
  throw std::runtime_error(std::string("no chunk ") + type);
}

void fixCrc(Bytes& bytes, std::size_t chunk) {
  std::uint32_t const length = readBigEndian(bytes, chunk);
  // The CRC covers the type and the data, the length + 4 bytes from chunk + 4. It is stored right
  // after the data, at chunk + 8 + length.
  writeBigEndian(bytes, chunk + 8 + length, std::uint32_t(crc32(0, &bytes[chunk + 4], length + 4)));
}

// The same file with another size, colour type or depth in its header, the
// header's CRC made right again.
Bytes withHeader(Bytes bytes, std::uint32_t width, std::uint32_t height, int colourType, int bitDepth) {
  std::size_t const ihdr = chunkAt(bytes, "IHDR");
  // IHDR data starts 8 bytes into the chunk: width at +8, height at +12, bit depth at +16, colour
  // type at +17. Only the header changes; the image data still describes the 32 × 32 RGB noise.
  writeBigEndian(bytes, ihdr + 8, width);
  writeBigEndian(bytes, ihdr + 12, height);
  bytes[ihdr + 16] = std::uint8_t(bitDepth);
  bytes[ihdr + 17] = std::uint8_t(colourType);
  fixCrc(bytes, ihdr);
  return bytes;
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes flipped(Bytes bytes, std::size_t at) {
  // XOR with 0x40 changes exactly one bit. `at` throws rather than writing past the end.
  bytes.at(at) ^= 0x40;
  return bytes;
}

struct CorruptCase {
  const char* what;
  Bytes bytes;
  // A reference to headerFailure or rowFailure, not a copy.
  const std::string& message;
};

std::vector<CorruptCase> corruptCases() {
  Bytes const good = noisePng();
  std::size_t const ihdr = chunkAt(good, "IHDR");
  std::size_t const idat = chunkAt(good, "IDAT");
  std::uint32_t const idatLength = readBigEndian(good, idat);
  // Two hundred 'x' bytes: long enough to read, with no PNG signature.
  Bytes const text(200, 'x');
  // Offsets by example: ihdr + 25 is the end of the IHDR chunk (4 + 4 + 13 + 4), and ihdr + 21 is
  // the first byte of its CRC. idat + 8 + idatLength is the first byte of the IDAT CRC, so cutting
  // there leaves all the data but no CRC. Colour type 5 does not exist in PNG, and palette
  // pictures allow at most 8 bits. Every size here lies beyond the 16384 that
  // TheLargestPictureIsAcceptedWithoutAllocatingIt shows accepted.
  return {
      {"not a PNG", Bytes(text.begin(), text.end()), headerFailure},
      {"a damaged signature", flipped(good, 4), headerFailure},
      {"an empty file", Bytes(), headerFailure},
      {"the signature only", cut(good, 8), headerFailure},
      {"the header cut short", cut(good, 20), headerFailure},
      {"no chunk after the header", cut(good, ihdr + 25), headerFailure},
      {"a bad header CRC", flipped(good, ihdr + 21), headerFailure},
      {"an unknown colour type", withHeader(good, 32, 32, 5, 8), headerFailure},
      {"a palette of 16 bits", withHeader(good, 32, 32, 3, 16), headerFailure},
      {"a width of 0", withHeader(good, 0, 32, 2, 8), headerFailure},
      {"65536 x 65536 grey", withHeader(good, 65536, 65536, 0, 1), headerFailure},
      {"1000000 x 1000000 RGBA", withHeader(good, 1000000, 1000000, 6, 8), headerFailure},
      {"one pixel too wide", withHeader(good, 16385, 1, 2, 8), headerFailure},
      {"one pixel too high", withHeader(good, 1, 16385, 2, 8), headerFailure},
      {"image data cut short", cut(good, idat + 8 + idatLength / 2), rowFailure},
      {"image data cut before its CRC", cut(good, idat + 8 + idatLength), rowFailure},
      {"a bad image data CRC", flipped(good, idat + 8 + idatLength), rowFailure},
      {"damaged image data", flipped(good, idat + 8 + idatLength / 2), rowFailure},
      {"interlaced image data cut short", cut(noisePng(true), idat + 8 + idatLength / 2), rowFailure},
  };
}

// Loads the file and checks the exact exception class and message.
void expectLoadFailure(const std::string& file, const std::string& message) {
  try {
    loadImage(file.c_str());
    ADD_FAILURE() << "the picture loaded";
  } catch (const IoException& failure) {
    // Catching by reference would also take a subclass, so the typeid check demands exactly
    // IoException. Any other exception escapes and gtest reports it as a failure.
    EXPECT_EQ(typeid(failure), typeid(IoException));
    EXPECT_EQ(failure.what(), message);
  }
}

TEST(PngCorruptTest, EveryBrokenFileFailsWhereItBreaksAndClosesTheFile) {
  testing::TempFolder const folder;
  for (const auto& c : corruptCases()) {
    SCOPED_TRACE(c.what);
    // The same file name is rewritten for each case.
    std::string const file = folder.write("broken.png", c.bytes);
    testing::warmUpThreadState();
    // The snapshot is taken after warmUpThreadState and just before the load, so the difference
    // covers only what the load opened.
    auto const before = testing::openHandles();
    expectLoadFailure(file, c.message);
    EXPECT_EQ(testing::handlesOpenedSince(before), std::set<std::intptr_t>{});
  }
}

TEST(PngCorruptTest, TheLargestPictureIsAcceptedWithoutAllocatingIt) {
  // 16384 × 16384 RGBA at 8 bits gives Bgra32 and a pitch of 16384 × 4 = 65536 bytes. The
  // constructor reads only the header, so no 1 GiB picture is allocated.
  Bytes const header = withHeader(noisePng(), 16384, 16384, 6, 8);
  PngLoader loader(std::make_shared<test::MemoryStreamReader>(header));
  EXPECT_EQ(loader.getWidth(), 16384);
  EXPECT_EQ(loader.getHeight(), 16384);
  EXPECT_EQ(loader.getFormat(), Bgra32);
  EXPECT_EQ(loader.getPitch(), 65536);
  std::vector<std::uint8_t> row(65536);
  // The data is that of a 32 × 32 picture: far too short.
  EXPECT_THROW(
      {
        for (int i = 0; i < 16384; ++i) loader.load(row.data(), 65536);
      },
      IoException);
}

// Serves the bytes like MemoryStreamReader, but a read that would reach
// beyond `limit` calls `fail` instead (which throws).
class FailingStream : public test::MemoryStreamReader {
 public:
  // `limit` is an absolute stream offset, compared with the cursor plus the requested size.
  FailingStream(Bytes bytes, std::int64_t limit, std::function<void()> fail)
      : MemoryStreamReader(std::move(bytes)), limit(limit), fail(std::move(fail)) {}

 protected:
  std::uint32_t readImpl(void* buffer, std::uint32_t size) override {
    // A read that would end past `limit` calls `fail` before any byte is served. Only because
    // `fail` throws is the base read skipped.
    if (getCursorImpl() + size > limit) fail();
    return MemoryStreamReader::readImpl(buffer, size);
  }

 private:
  std::int64_t limit;
  std::function<void()> fail;
};

// Whatever a stream read throws, even an int, must come out of the loader as the IoException of
// the stage that was reading.
TEST(PngCorruptTest, StreamExceptionsNeverCrossLibpng) {
  Bytes const good = noisePng();
  std::int64_t const idat = std::int64_t(chunkAt(good, "IDAT"));
  struct Thrower {
    const char* what;
    std::function<void()> fail;
  };
  const Thrower throwers[] = {
      {"a Win32Exception", [] { throwWin32Exception("ReadFile API failed in %s method.", "test"); }},
      {"a standard exception", [] { throw std::runtime_error("disk gone"); }},
      {"something not derived from std::exception", [] { throw 42; }},
  };
  for (const auto& thrower : throwers) {
    SCOPED_TRACE(thrower.what);
    try {
      // A limit of 16 lies just past the 8-byte signature, so the failure comes while the header
      // is read and the constructor must report it.
      PngLoader loader(std::make_shared<FailingStream>(good, 16, thrower.fail));
      ADD_FAILURE() << "the header was read";
    } catch (const IoException& failure) {
      EXPECT_EQ(failure.what(), headerFailure);
    }
    // A limit of idat + 100 lies inside the incompressible image data. The constructor succeeds,
    // and a later row read fails.
    PngLoader loader(std::make_shared<FailingStream>(good, idat + 100, thrower.fail));
    // A row of 32 pixels in Bgr24 is 96 bytes.
    std::vector<std::uint8_t> row(96);
    try {
      for (int y = 0; y < 32; ++y) loader.load(row.data(), 96);
      ADD_FAILURE() << "every row was read";
    } catch (const IoException& failure) {
      EXPECT_EQ(failure.what(), rowFailure);
    }
  }
}

// A missing file fails before any PNG decoding, as a Win32Exception with ERROR_FILE_NOT_FOUND
// rather than an IoException, and leaves no handle open.
TEST(PngCorruptTest, MissingFileIsAWin32Failure) {
  testing::TempFolder const folder;
  testing::warmUpThreadState();
  auto const before = testing::openHandles();
  try {
    loadImage(folder.path("load.gra").c_str());
    ADD_FAILURE() << "a missing file loaded";
  } catch (const Win32Exception& failure) {
    EXPECT_EQ(failure.errorCode, ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(failure.what(), "CreateFileA API failed in zelvor::FileStreamReader::FileStreamReader method.");
  }
  EXPECT_EQ(testing::handlesOpenedSince(before), std::set<std::intptr_t>{});
}

}  // namespace
}  // namespace zelvor
