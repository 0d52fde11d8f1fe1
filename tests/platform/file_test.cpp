// Files of the kernel services: opening with Windows' error codes, reading at
// and beyond the end, moving the file pointer, the size, handle checks, and
// that no descriptor outlives its handle or a failed open.
#include "platform/handle_table.h"
#include "platform/win32.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace zelvor::win32;

namespace {

namespace fs = std::filesystem;

// A fresh folder with a 60-byte file "data.bin" (bytes 0, 1, ..., 59) and a
// sub-folder "folder"; removed with everything in it.
class FileTest : public ::testing::Test {
 protected:
  // SetUp writes bytes 0 to 59 so that the byte at offset n holds the value n, which later reads
  // check directly. The descriptor snapshot is taken only after the file and folder exist.
  void SetUp() override {
    for (int i = 0; i < 60; ++i) content.push_back(static_cast<char>(i));
    std::ofstream(root / "data.bin", std::ios::binary).write(content.data(), std::streamsize(content.size()));
    fs::create_directory(root / "folder");
    before = zelvor::testing::openHandles();
  }
  // The sets differ if a test leaves a new descriptor open or closes one that existed before it
  // started.
  void TearDown() override { EXPECT_EQ(zelvor::testing::openHandles(), before) << "a descriptor was left open"; }

  std::string path(const std::string& name) const { return (root / name).string(); }
  // Opens read-only an existing file below the test folder and returns INVALID_HANDLE_VALUE on
  // failure.
  HANDLE open(const std::string& name) const {
    return CreateFileA(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  // A move of zero from FILE_CURRENT reads the pointer without changing it. If the call fails, the
  // expectation records it and the result still holds its initial zero.
  static std::int64_t position(HANDLE file) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER result{};
    EXPECT_TRUE(SetFilePointerEx(file, zero, &result, FILE_CURRENT));
    return result.QuadPart;
  }
  // Returns the call's own BOOL. When a result is asked for, it receives whatever the call left in
  // position, which starts at zero.
  static BOOL moveTo(HANDLE file, std::int64_t offset, DWORD method, std::int64_t* result = nullptr) {
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    BOOL const ok = SetFilePointerEx(file, distance, &position, method);
    if (result) *result = position.QuadPart;
    return ok;
  }

  // Declared before root, so the folder is constructed before root is initialised from it.
  zelvor::testing::TempFolder const folder;
  fs::path const root = folder.root();
  std::vector<char> content;
  std::set<std::intptr_t> before;
};

// One open that is expected to fail, with the GetLastError value it must leave.
struct OpenFailure {
  const char* what;
  std::string name;  // relative to the test folder, "" for the null name
  DWORD access;
  DWORD disposition;
  DWORD error;
};

TEST_F(FileTest, OpenFailuresGiveWindowsCodesAndLeaveNothingOpen) {
  // "data.bin/x" treats a regular file as a folder and expects path-not-found rather than
  // file-not-found. The 300-character name is joined to the folder, so the full path is longer
  // still.
  const OpenFailure cases[] = {
      {"missing file", "nothing.png", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"missing file in a sub-folder", "folder/nothing.png", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"missing folder", "missing/nothing.png", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"missing folder two deep", "missing/deeper/x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"a file used as a folder", "data.bin/x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"a folder", "folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"a name too long", std::string(300, 'n'), GENERIC_READ, OPEN_EXISTING, ERROR_FILENAME_EXCED_RANGE},
      {"write access", "data.bin", GENERIC_READ | 0x40000000, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
      {"creating", "data.bin", GENERIC_READ, 2 /* CREATE_ALWAYS */, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The error is reset before each open, so a code left by an earlier case cannot satisfy the
    // check.
    SetLastError(ERROR_SUCCESS);
    HANDLE const file =
        CreateFileA(path(c.name).c_str(), c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Passed directly rather than through path(), which would join it to the test folder. The null
  // name expects a different code than the empty one.
  EXPECT_EQ(CreateFileA("", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The process out of descriptors: the open fails with the code for it.
TEST_F(FileTest, RunningOutOfDescriptorsGivesTooManyOpenFiles) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free descriptor number. The test fails at once if descriptor 0 is not
  // open.
  int const lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit lowered = saved;
  // A new descriptor must be below the soft limit. For example, with 0 to 6 in use, dup gives 7
  // and the limit becomes 7, so the open's next descriptor, 7, is refused.
  lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
  std::string const name = path("data.bin");
  // Only the call itself while the limit is down: a sanitizer's own checks
  // around member calls need descriptors too.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  SetLastError(ERROR_SUCCESS);
  HANDLE const file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The code is captured straight after the open, and the expectations run only after the limit is
  // restored, so their own reporting has descriptors to use.
  DWORD const error = GetLastError();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, ERROR_TOO_MANY_OPEN_FILES);
}

TEST_F(FileTest, OpenDescriptorIsCloseOnExecAndClosedByCloseHandle) {
  HANDLE const file = open("data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The set difference against the snapshot isolates what the open created. Exactly one new
  // descriptor means the open leaves no helper descriptor behind.
  std::set<std::intptr_t> const now = zelvor::testing::openHandles();
  std::vector<int> added;
  for (std::intptr_t fd : now) {
    if (!before.count(fd)) added.push_back(static_cast<int>(fd));
  }
  ASSERT_EQ(added.size(), 1u);
  // The descriptor must not be inherited across exec and must be in blocking mode.
  EXPECT_TRUE(::fcntl(added[0], F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(::fcntl(added[0], F_GETFL) & O_NONBLOCK);

  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(zelvor::testing::openHandles(), before);
  // The same handle value, once closed, must be refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The loader seeks, so nothing but a regular file can ever load; a FIFO whose
// writer never writes would block the first read for ever. Each is refused at
// once, without blocking the open, and leaves no descriptor behind. (A folder
// is refused with Windows' own code; see the open failures above.)
TEST_F(FileTest, OpenRefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(path("written pipe").c_str(), 0600), 0);
  // A writer that holds the FIFO open and writes nothing (it needs a reader
  // to open without blocking).
  int const reader = ::open(path("written pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  int const writer = ::open(path("written pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // This snapshot includes the reader and writer, so each case checks only descriptors made by
  // CreateFileA. Both are closed at the end so that TearDown's comparison with the earlier
  // snapshot holds.
  std::set<std::intptr_t> const withPipes = zelvor::testing::openHandles();

  struct Case {
    const char* what;
    std::string name;
    DWORD error;
  };
  // The names here are absolute and are not joined to the folder again.
  const Case cases[] = {
      {"a FIFO without a writer", path("pipe"), ERROR_BAD_FILE_TYPE},
      {"a FIFO whose writer holds it open", path("written pipe"), ERROR_BAD_FILE_TYPE},
      {"a character device", "/dev/zero", ERROR_BAD_FILE_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(ERROR_SUCCESS);
    HANDLE const file = CreateFileA(c.name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    // If an open wrongly succeeds, its handle is closed so the failure is not also reported as a
    // leak.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(zelvor::testing::openHandles(), withPipes);
  }
  ::close(writer);
  ::close(reader);
}

TEST_F(FileTest, FullHandleTableClosesTheDescriptor) {
  // The test expects the open to fail after setHandleLimit(0). TearDown then proves that any
  // descriptor the open made was closed on that path.
  zelvor::platform::setHandleLimit(0);
  HANDLE const file = open("data.bin");
  // Read before the limit is restored. Any failure code is accepted.
  DWORD const error = GetLastError();
  zelvor::platform::setHandleLimit(zelvor::platform::defaultHandleLimit());
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_NE(error, ERROR_SUCCESS);
}

TEST_F(FileTest, ReadsStopAtTheEndAndBeyondIt) {
  HANDLE const file = open("data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::vector<char> buffer(100, 'x');
  // Starts non-zero so that a zero-length read is seen to write 0.
  DWORD got = 12345;

  // A zero-length read succeeds even with a null buffer.
  EXPECT_TRUE(ReadFile(file, buffer.data(), 0, &got, nullptr));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(ReadFile(file, nullptr, 0, &got, nullptr));
  EXPECT_EQ(got, 0u);

  EXPECT_TRUE(ReadFile(file, buffer.data(), 100, &got, nullptr));
  ASSERT_EQ(got, 60u);
  EXPECT_TRUE(std::equal(content.begin(), content.end(), buffer.begin()));
  // The byte after the 60 read is untouched, so nothing was written past the reported count.
  EXPECT_EQ(buffer[60], 'x');
  EXPECT_EQ(position(file), 60);

  // At the end of the file a read still succeeds, with a count of 0.
  EXPECT_TRUE(ReadFile(file, buffer.data(), 100, &got, nullptr));
  EXPECT_EQ(got, 0u);

  // Seeking past the end is allowed. A read there returns nothing and leaves the pointer at 1000.
  ASSERT_TRUE(moveTo(file, 1000, FILE_BEGIN));
  EXPECT_TRUE(ReadFile(file, buffer.data(), 10, &got, nullptr));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(position(file), 1000);

  ASSERT_TRUE(moveTo(file, 55, FILE_BEGIN));
  EXPECT_TRUE(ReadFile(file, buffer.data(), 5, &got, nullptr));
  EXPECT_EQ(got, 5u);
  // The five bytes are 55 to 59, so the first equals its offset.
  EXPECT_EQ(buffer[0], 55);
  EXPECT_TRUE(CloseHandle(file));
}

// One pointer move and its expected outcome. The error is checked only when the move should fail.
struct Move {
  std::int64_t offset;
  DWORD method;
  bool ok;
  std::int64_t position;  // after the call, moved or not
  DWORD error;
};

TEST_F(FileTest, FilePointerMovesFromEachOriginAndRefusesNegativePositions) {
  constexpr std::int64_t maximum = std::numeric_limits<std::int64_t>::max();
  // Every move starts with the pointer at 10 in the 60-byte file.
  const Move cases[] = {
      {5, FILE_BEGIN, true, 5, 0},
      {0, FILE_BEGIN, true, 0, 0},
      {5, FILE_CURRENT, true, 15, 0},
      {-10, FILE_CURRENT, true, 0, 0},
      {-10, FILE_END, true, 50, 0},
      {40, FILE_END, true, 100, 0},
      {1 << 20, FILE_BEGIN, true, 1 << 20, 0},
      {-1, FILE_BEGIN, false, 10, ERROR_NEGATIVE_SEEK},
      {-11, FILE_CURRENT, false, 10, ERROR_NEGATIVE_SEEK},
      {-61, FILE_END, false, 10, ERROR_NEGATIVE_SEEK},
      {std::numeric_limits<std::int64_t>::min(), FILE_END, false, 10, ERROR_NEGATIVE_SEEK},
      {maximum, FILE_END, false, 10, ERROR_INVALID_PARAMETER},
      {0, 3, false, 10, ERROR_INVALID_PARAMETER},
      {0, 7, false, 10, ERROR_INVALID_PARAMETER},
  };
  HANDLE const file = open("data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " method " << c.method);
    // Reset before each case, so the pointer of a refused move is checked against 10.
    ASSERT_TRUE(moveTo(file, 10, FILE_BEGIN));
    SetLastError(ERROR_SUCCESS);
    std::int64_t reported = -1;
    EXPECT_EQ(moveTo(file, c.offset, c.method, &reported), c.ok ? TRUE : FALSE);
    if (c.ok) {
      EXPECT_EQ(reported, c.position);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
    }
    // Checked in both outcomes: a refused move must leave the pointer where it was.
    EXPECT_EQ(position(file), c.position);
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = 7;
  // A null result pointer is allowed, and the move still happens.
  EXPECT_TRUE(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
  EXPECT_EQ(position(file), 7);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, SizeIsTheFileLengthWhereverThePointerIs) {
  HANDLE const file = open("data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 60);
  // Moving past the end does not grow the file, so the size stays 60.
  ASSERT_TRUE(moveTo(file, 500, FILE_BEGIN));
  EXPECT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 60);
  // A null output is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(GetFileSizeEx(file, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, ReadRejectsMissingCountAndOverlappedUse) {
  HANDLE const file = open("data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[8];
  // A read with no count pointer is refused.
  EXPECT_FALSE(ReadFile(file, buffer, 8, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DWORD got = 99;
  // Any non-null overlapped pointer is refused. The count is set to 0 and the pointer stays at 0,
  // so nothing was read.
  EXPECT_FALSE(ReadFile(file, buffer, 8, &got, reinterpret_cast<LPOVERLAPPED>(buffer)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(position(file), 0);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, InvalidHandlesAreRefused) {
  HANDLE const closed = open("data.bin");
  ASSERT_NE(closed, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(closed));
  HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);

  // The four handles are the invalid value, null, a closed file handle and an event, which is not
  // a file. Read, seek and size must each refuse every one with ERROR_INVALID_HANDLE.
  for (HANDLE const handle : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), closed, event}) {
    SCOPED_TRACE(::testing::Message() << "handle " << handle);
    char buffer[4];
    DWORD got = 99;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ReadFile(handle, buffer, 4, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A refused read still sets the count to 0.
    EXPECT_EQ(got, 0u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(moveTo(handle, 0, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    LARGE_INTEGER size{};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetFileSizeEx(handle, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_TRUE(CloseHandle(event));
}

// Two opens of one file keep separate pointers. Moving the first to 20 leaves the second at 0, so
// the reads return the byte values 0 and 20.
TEST_F(FileTest, HandlesOfOneFileKeepTheirOwnPointers) {
  HANDLE const first = open("data.bin");
  HANDLE const second = open("data.bin");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(moveTo(first, 20, FILE_BEGIN));
  char byte = 0;
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(second, &byte, 1, &got, nullptr));
  EXPECT_EQ(byte, 0);
  EXPECT_TRUE(ReadFile(first, &byte, 1, &got, nullptr));
  EXPECT_EQ(byte, 20);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
}

}  // namespace
