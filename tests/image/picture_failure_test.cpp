// describePictureFailure: the cause in plain words and the message that names
// the file, for each way a picture fails to load: a real file spoilt as each
// case says and read through loadImage, and the system failures a test cannot
// cause as root (permission denied) or at all (out of memory) given as the
// exception the loader would throw.
#include "image/picture_failure.h"

#include "image/load_image.h"
#include "image/png_loader.h"
#include "platform/win32.h"
#include "png_fixture.h"
#include "runtime/exception.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvor {
namespace {

// How the picture is spoilt.
enum class Spoilt { Absent, Fifo, Text, TooWide, Cut };

struct FailureCase {
  const char* name;
  Spoilt spoilt;
  const char* cause;
  // What follows `cannot load picture "<file>": `.
  const char* detail;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::uint8_t> smallPng() {
  test::PngFixture fixture;
  fixture.width = 2;
  fixture.height = 2;
  fixture.samples = {0, 85, 170, 255};
  return test::encodePng(fixture);
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Makes the case's file at `path` (or leaves nothing there).
void spoil(Spoilt spoilt, const testing::TempFolder& folder, const std::string& path) {
  std::vector<std::uint8_t> bytes = smallPng();
  switch (spoilt) {
    case Spoilt::Absent: return;
    case Spoilt::Fifo:
#ifndef _WIN32
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
#endif
      return;
    case Spoilt::Text: bytes.assign({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}); break;
    case Spoilt::TooWide:
      // One pixel wider than the loader takes, with the header's CRC made
      // right, so that nothing else is wrong with the file.
      putBigEndian(bytes, 16, PngLoader::maxImageDimension + 1);
      putBigEndian(bytes, 29, static_cast<std::uint32_t>(crc32(0, &bytes[12], 17)));
      break;
    case Spoilt::Cut: bytes.resize(33); break;  // the signature and the header, nothing after
  }
  folder.write(std::filesystem::path(path).filename().string(), bytes);
}

class PictureFailureCause : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PictureFailureCause, NamesTheFileAndTheCause) {
  FailureCase const& c = GetParam();
  testing::TempFolder const folder;
  std::string const path = folder.path("picture.png");
  spoil(c.spoilt, folder, path);
  try {
    loadImage(path.c_str());
    ADD_FAILURE() << "the spoilt picture loaded";
  } catch (const std::exception& failure) {
    PictureFailure const described = describePictureFailure(path.c_str(), failure);
    EXPECT_EQ(described.cause, c.cause);
    EXPECT_EQ(described.message, "cannot load picture \"" + path + "\": " + c.detail);
    // The exception's own message is the loader's, untouched.
    EXPECT_EQ(std::string("cannot load picture \"") + path + "\": " + failure.what(),
              described.message.substr(0, described.message.find(" (error")));
  }
}

const FailureCase failureCases[] = {
    {"NoSuchFile", Spoilt::Absent, "no such file",
     "CreateFileA API failed in zelvor::FileStreamReader::FileStreamReader method. (error 2)"},
    {"NotAPicture", Spoilt::Text, "not a PNG picture", "Invalid file format in zelvor::PngLoader::PngLoader method."},
#ifndef _WIN32
    // Windows has no FIFO a test can make in a folder.
    {"Fifo", Spoilt::Fifo, "not a regular file",
     "CreateFileA API failed in zelvor::FileStreamReader::FileStreamReader method. (error 222)"},
#endif
    {"TooWide", Spoilt::TooWide, "picture too large", "Invalid file format in zelvor::PngLoader::PngLoader method."},
    {"Cut", Spoilt::Cut, "damaged PNG picture", "Invalid file format in zelvor::PngLoader::PngLoader method."},
};

INSTANTIATE_TEST_SUITE_P(SpoiltFiles, PictureFailureCause, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The failures given as the exception: a test running as root is never
// refused a file, and none can make the loader run out of memory.
struct ThrownCase {
  const char* name;
  std::uint32_t errorCode;  // of a Win32Exception; 0 for the exception below
  const char* cause;
};

void PrintTo(const ThrownCase& c, std::ostream* out) { *out << c.name; }

class PictureFailureThrown : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(PictureFailureThrown, SaysWhatTheSystemFailureMeans) {
  ThrownCase const& c = GetParam();
  Win32Exception const failure(c.errorCode,
                               formatMessage("CreateFileA API failed in %s method.", "zelvor::FileStreamReader"));
  PictureFailure const described = describePictureFailure("load.gra", failure);
  EXPECT_EQ(described.cause, c.cause);
  EXPECT_EQ(described.message,
            "cannot load picture \"load.gra\": CreateFileA API failed in zelvor::FileStreamReader "
            "method. (error " +
                std::to_string(c.errorCode) + ")");
}

const ThrownCase thrownCases[] = {
    {"AccessDenied", ERROR_ACCESS_DENIED, "permission denied"},
    {"PathNotFound", ERROR_PATH_NOT_FOUND, "no such file"},
    {"BadFileType", ERROR_BAD_FILE_TYPE, "not a regular file"},
    {"NotEnoughMemory", ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
    {"OutOfMemory", ERROR_OUTOFMEMORY, "out of memory"},
    {"AnyOtherError", ERROR_IO_DEVICE, "cannot read the file"},
};

INSTANTIATE_TEST_SUITE_P(SystemErrors, PictureFailureThrown, ::testing::ValuesIn(thrownCases),
                         [](const ::testing::TestParamInfo<ThrownCase>& info) { return info.param.name; });

TEST(PictureFailure, OtherFailuresHaveCausesOfTheirOwn) {
  // An image too large to address, libpng without memory for its
  // structures, and anything else.
  EXPECT_EQ(describePictureFailure("a.png", std::bad_alloc()).cause, "picture too large");
  EXPECT_EQ(describePictureFailure("a.png", Exception(formatMessage("png_create_read_struct failed"))).cause,
            "out of memory");
  PictureFailure const other = describePictureFailure("a.png", std::runtime_error("odd"));
  EXPECT_EQ(other.cause, "cannot read the file");
  EXPECT_EQ(other.message, "cannot load picture \"a.png\": odd");
}

}  // namespace
}  // namespace zelvor
