// FileStreamReader over real files: opening failures with their codes and
// messages, reads at and beyond the end, skips, seeks from every origin, and
// that the file is closed with the last reference.
#include "image/file_stream_reader.h"
#include "runtime/exception.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace zelvor {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bytes run 100..159, so content[i] is 100 + i and a read from the wrong offset shows up as a
    // wrong value.
    std::iota(content.begin(), content.end(), std::uint8_t{100});
    file = folder.write("sixty.bin", content);
    // Called before the snapshot so that whatever it opens is already in `before` and is not
    // counted as left open by the test.
    testing::warmUpThreadState();
    before = testing::openHandles();
  }
  void TearDown() override {
    // TearDown runs after each test's locals are gone, so any handle the test opened and did not
    // close fails the test here.
    EXPECT_EQ(testing::handlesOpenedSince(before), std::set<std::intptr_t>{}) << "a file was left open";
  }

  testing::TempFolder folder;
  std::vector<std::uint8_t> content = std::vector<std::uint8_t>(60);
  std::string file;
  std::set<std::intptr_t> before;
};

// Runs the action and checks that it throws exactly the expected exception.
template <class Failure>
void expectFailure(const std::function<void()>& action, const std::string& message, std::uint32_t code = 0) {
  // A catch by reference also takes subclasses, hence the typeid check; an exception of an
  // unrelated type is not caught and reaches gtest.
  try {
    action();
    ADD_FAILURE() << "no exception; expected " << message;
  } catch (const Failure& failure) {
    EXPECT_EQ(typeid(failure), typeid(Failure));
    EXPECT_EQ(failure.what(), message);
    // Only Win32Exception is known to carry errorCode, so the member is read only for that type.
    if constexpr (std::is_same_v<Failure, Win32Exception>) {
      EXPECT_EQ(failure.errorCode, code);
    }
  }
}

TEST_F(FileStreamTest, OpenFailuresCarryTheSystemCode) {
  struct Case {
    std::string name;
    std::uint32_t code;
  };
  // An empty name opens the temporary folder itself; "sixty.bin/inside" treats a file as a folder,
  // which gives a path error rather than file-not-found.
  const Case cases[] = {
      {"missing.png", ERROR_FILE_NOT_FOUND},
      {"missing-folder/missing.png", ERROR_PATH_NOT_FOUND},
      {"sixty.bin/inside", ERROR_PATH_NOT_FOUND},
      {"", ERROR_ACCESS_DENIED},  // the folder itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure<Win32Exception>([&] { FileStreamReader reader(folder.path(c.name).c_str()); },
                                  "CreateFileA API failed in zelvor::FileStreamReader::FileStreamReader method.",
                                  c.code);
  }
}

TEST_F(FileStreamTest, ReadsReturnWhatIsThereAndStopAtTheEnd) {
  // Each step: skip or seek first (when given), then read `asked` bytes.
  struct Step {
    std::int64_t seekTo;  // -1: stay
    std::uint32_t asked;
    std::uint32_t got;
    bool eofAfter;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Worked case "in pieces": 25 + 25 bytes leave 10 (offsets 50..59), so the third read gets 10
  // and only then is isEof true; reading exactly to 50 is not yet the end.
  const Case cases[] = {
      {"more than the file, then again", {{-1, 100, 60, true}, {-1, 100, 0, true}}},
      {"exactly the file", {{-1, 60, 60, true}}},
      {"nothing", {{-1, 0, 0, false}}},
      {"in pieces", {{-1, 25, 25, false}, {-1, 25, 25, false}, {-1, 25, 10, true}}},
      {"from the last byte", {{59, 5, 1, true}}},
      {"from beyond the end", {{500, 10, 0, false}, {-1, 10, 0, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileStreamReader reader(file.c_str());
    // The expected position, kept beside the reader's own, so that each read is compared with
    // content at the offset it should start from.
    std::int64_t cursor = 0;
    for (const auto& step : c.steps) {
      if (step.seekTo >= 0) {
        reader.seek(step.seekTo, Begin);
        cursor = step.seekTo;
      }
      // One extra byte filled with 0xee detects a read that writes past the count it returns.
      std::vector<std::uint8_t> buffer(step.asked + 1, 0xee);
      ASSERT_EQ(reader.read(buffer.data(), step.asked), step.got);
      for (std::uint32_t i = 0; i < step.got; ++i) ASSERT_EQ(buffer[i], content[cursor + i]);
      EXPECT_EQ(buffer[step.got], 0xee);
      cursor += step.got;
      EXPECT_EQ(reader.getCursor(), cursor);
      EXPECT_EQ(reader.isEof(), step.eofAfter);
    }
  }
}

TEST_F(FileStreamTest, SeeksFromEachOrigin) {
  struct Case {
    std::int64_t offset;
    SeekOrigin origin;
    std::int64_t cursor;  // starting from 10
  };
  // Each case starts from 10: -20 from End gives 60 - 20 = 40, and 15 from End gives 75, a cursor
  // past the end that leaves the length at 60.
  const Case cases[] = {
      {5, Begin, 5},
      {5, Current, 15},
      {-10, Current, 0},
      {-20, End, 40},
      {0, End, 60},
      {15, End, 75},
      {7, static_cast<SeekOrigin>(7), 17},  // an unknown origin moves from the cursor
      {-3, static_cast<SeekOrigin>(-1), 7},
  };
  FileStreamReader reader(file.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << " from origin " << c.origin);
    // The reset makes each case independent of the one before it.
    reader.seek(10, Begin);
    reader.seek(c.offset, c.origin);
    EXPECT_EQ(reader.getCursor(), c.cursor);
    EXPECT_EQ(reader.getLength(), 60);
    // isEof is true only when the cursor equals the length exactly, not past it.
    EXPECT_EQ(reader.isEof(), c.cursor == 60);
  }
}

TEST_F(FileStreamTest, NegativeSeekFailsAndLeavesTheCursor) {
  FileStreamReader reader(file.c_str());
  reader.seek(10, Begin);
  // Each pair would land at -1 (10 - 11, -1, 60 - 61); the lambda copies the bindings because
  // C++17 lambdas cannot capture structured bindings.
  for (auto const& [offset, origin] : {std::pair{-11, Current}, {-1, Begin}, {-61, End}}) {
    expectFailure<Win32Exception>([&, offset = offset, origin = origin] { reader.seek(offset, origin); },
                                  "SetFilePointer API failed in zelvor::FileStreamReader::seekImpl method.",
                                  ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(reader.getCursor(), 10);
  }
}

// Skips are not clamped to the file: the cursor goes to 120, isEof stays false, and reads there
// return 0.
TEST_F(FileStreamTest, SkipPastTheEndReportsTheFullCount) {
  FileStreamReader reader(file.c_str());
  EXPECT_EQ(reader.skip(20), 20u);
  EXPECT_EQ(reader.getCursor(), 20);
  EXPECT_EQ(reader.skip(0), 0u);
  EXPECT_EQ(reader.skip(100), 100u);
  EXPECT_EQ(reader.getCursor(), 120);
  EXPECT_FALSE(reader.isEof());
  std::uint8_t buffer[8];
  EXPECT_EQ(reader.read(buffer, 8), 0u);
  EXPECT_EQ(reader.skip(0xffffffffu), 0xffffffffu);
  // 120 + 0xffffffff needs more than 32 bits, so this checks that the cursor does not wrap.
  EXPECT_EQ(reader.getCursor(), 120 + std::int64_t{0xffffffff});
}

// Windows offers no file whose reading fails once it is open.
#ifndef _WIN32
TEST_F(FileStreamTest, ReadFailureNamesReadImpl) {
  // Reading the process's memory at address 0 fails with an I/O error.
  FileStreamReader reader("/proc/self/mem");
  std::uint8_t buffer[4];
  expectFailure<Win32Exception>([&] { reader.read(buffer, 4); },
                                "ReadFile API failed in zelvor::FileStreamReader::readImpl method.", ERROR_IO_DEVICE);
}
#endif

TEST_F(FileStreamTest, TheLastReferenceClosesTheFile) {
  auto reader = std::make_shared<FileStreamReader>(file.c_str());
  // Both interface pointers share ownership with `reader`, so resetting `reader` must not close
  // the file.
  std::shared_ptr<ISequentialStreamReader> const sequential = reader;
  std::shared_ptr<ISeekable> const seekable = reader;
  reader.reset();
  EXPECT_NE(testing::handlesOpenedSince(before), std::set<std::intptr_t>{});
  std::uint8_t byte = 0;
  // A read through one interface moves the cursor seen through the other: they are one object.
  EXPECT_EQ(sequential->read(&byte, 1), 1u);
  EXPECT_EQ(seekable->getCursor(), 1);
}

}  // namespace
}  // namespace zelvor
