// DIB sections on the null backend: CreateDIBSection, memory device
// contexts, BitBlt's row mapping and clipping, GdiFlush, the deletions, what
// GetObjectType, GetCurrentObject, GetObjectW and GetPixel tell of them, and
// the failures as Windows reports them.
#include "copy_clipping_cases.h"
#include "platform/null_window.h"
#include "platform/win32.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace zelvor::win32;

namespace {

// The null backend's client pixels hold this before any copy. Values read back have no fourth
// byte, so the expected values are masked with it.
constexpr std::uint32_t white = 0x00FFFFFF;

// A 32-bit uncompressed header. A negative height asks for top-down rows and a positive one for
// bottom-up rows.
BITMAPINFO sectionInfo(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A section selected into a memory context, freed in the order Windows asks
// for: the stock bitmap back in, the context, then the section.
struct SelectedSection {
  // Each handle holds whatever its call returned; the tests check bitmap and bits themselves.
  HBITMAP bitmap = nullptr;
  HDC memory = nullptr;
  HGDIOBJ previous = nullptr;
  std::uint32_t* bits = nullptr;

  // The section is made, a memory context compatible with dc is made, and the section is selected
  // into it; previous keeps the stock bitmap that the destructor puts back.
  SelectedSection(HDC dc, LONG width, LONG height) {
    const BITMAPINFO info = sectionInfo(width, height);
    void* first = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &first, nullptr, 0);
    bits = static_cast<std::uint32_t*>(first);
    memory = CreateCompatibleDC(dc);
    previous = SelectObject(memory, bitmap);
  }
  // The stock bitmap goes back in first, because DeleteObject refuses a bitmap that is still
  // selected, as SelectionAndDeletionFollowWindowsRules shows.
  ~SelectedSection() {
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  // A copy would release the same context and section a second time.
  SelectedSection(const SelectedSection&) = delete;
  SelectedSection& operator=(const SelectedSection&) = delete;
};

// GetObjectW copies these structures whole into a program's buffer: the
// layer's must lie as mingw-w64's wingdi.h lays them out for 64-bit Windows.
static_assert(sizeof(void*) != 8 || sizeof(BITMAP) == 32);
// Every check except the dsBmih one holds only in 64-bit builds; in others the `sizeof(void*) !=
// 8` side makes it pass.
static_assert(sizeof(void*) != 8 || offsetof(BITMAP, bmBits) == 24);
static_assert(sizeof(void*) != 8 || sizeof(DIBSECTION) == 104);
static_assert(offsetof(DIBSECTION, dsBmih) == sizeof(BITMAP));
static_assert(sizeof(void*) != 8 || offsetof(DIBSECTION, dsBitfields) == 72);
static_assert(sizeof(void*) != 8 || offsetof(DIBSECTION, dshSection) == 88);
static_assert(sizeof(void*) != 8 || offsetof(DIBSECTION, dsOffset) == 96);

// The row goes in bits 12 and up and the column in bits 0..11, so each pixel of a section under
// 4096 columns is distinct. Example: row 2, column 5 gives 0x2005.
std::uint32_t pixelAt(int row, int column) { return static_cast<std::uint32_t>(row) << 12 | column; }

class DibSectionTest : public testing::Test {
 protected:
  // Each test runs against the null backend, chosen before the test body.
  void SetUp() override { zelvor::null_window::select(); }
};

TEST_F(DibSectionTest, ASectionStartsZeroedAndHoldsItsRowsAsDeclared) {
  const HWND window = zelvor::null_window::createSurface(8, 8);
  const HDC dc = GetDC(window);
  // A section is made both without a context and with a window's context.
  for (const HDC context : {static_cast<HDC>(nullptr), dc}) {
    // 5 × -3 is top-down with 15 pixels, all checked below.
    const SelectedSection section(context, 5, -3);
    ASSERT_NE(section.bitmap, nullptr);
    ASSERT_NE(section.bits, nullptr);
    EXPECT_NE(section.previous, nullptr) << "a new memory context holds the stock bitmap";
    for (int i = 0; i < 15; ++i) EXPECT_EQ(section.bits[i], 0u);
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// Row y of a section's visible picture lies at memory row y when it is
// top-down and rows - 1 - y when it is bottom-up; BitBlt puts visible row
// ySrc + k on client row yDest + k, clipped to the section and the client.
TEST_F(DibSectionTest, BitBltPutsVisibleRowsOnClientRowsAndClips) {
  constexpr int clientWidth = zelvor::testing::copyClientWidth;
  constexpr int clientHeight = zelvor::testing::copyClientHeight;
  constexpr int sectionWidth = zelvor::testing::copySourceWidth;
  constexpr int sectionRows = zelvor::testing::copySourceRows;
  // Every clipping case runs once for each row order.
  for (const bool topDown : {true, false}) {
    for (const zelvor::testing::CopyCase& test : zelvor::testing::copyClippingCases) {
      SCOPED_TRACE(testing::Message() << test.what << (topDown ? ", top-down" : ", bottom-up"));
      const HWND window = zelvor::null_window::createSurface(clientWidth, clientHeight);
      const HDC dc = GetDC(window);
      {
        // A negative height makes the section top-down, so memory row r is visible row r.
        const SelectedSection section(dc, sectionWidth, topDown ? -sectionRows : sectionRows);
        ASSERT_NE(section.bits, nullptr);
        for (int row = 0; row < sectionRows; ++row) {
          const int memoryRow = topDown ? row : sectionRows - 1 - row;
          for (int column = 0; column < sectionWidth; ++column) {
            // The 0x5A fourth byte is absent from the expected values, so the check also shows
            // that the copy drops it.
            section.bits[memoryRow * sectionWidth + column] = 0x5A000000u | pixelAt(row, column);
          }
        }
        // The copy happens in an inner scope, so the section and its context are released before
        // the client is read.
        EXPECT_TRUE(
            BitBlt(dc, test.xDest, test.yDest, test.width, test.height, section.memory, test.xSrc, test.ySrc, SRCCOPY));
      }
      // The expected client: white everywhere except where both the source pixel and the client
      // pixel lie in range.
      std::vector<std::uint32_t> expected(clientWidth * clientHeight, white);
      for (int k = 0; k < test.height; ++k) {
        for (int j = 0; j < test.width; ++j) {
          const int row = test.ySrc + k, column = test.xSrc + j, x = test.xDest + j, y = test.yDest + k;
          if (row < 0 || row >= sectionRows || column < 0 || column >= sectionWidth) continue;
          if (x < 0 || x >= clientWidth || y < 0 || y >= clientHeight) continue;
          expected[y * clientWidth + x] = pixelAt(row, column);
        }
      }
      const auto pixels = zelvor::null_window::pixels(window);
      for (int i = 0; i < clientWidth * clientHeight; ++i) {
        ASSERT_EQ(pixels[i], expected[i]) << "client pixel " << i % clientWidth << "," << i / clientWidth;
      }
      // The recorded blit is the requested rectangle, not the clipped one, and it is recorded even
      // when nothing lands on the client.
      const auto blits = zelvor::null_window::takeBlits(window);
      ASSERT_EQ(blits.size(), 1u);
      EXPECT_EQ(blits[0].left, test.xDest);
      EXPECT_EQ(blits[0].top, test.yDest);
      EXPECT_EQ(blits[0].right, test.xDest + test.width);
      EXPECT_EQ(blits[0].bottom, test.yDest + test.height);
      ReleaseDC(window, dc);
      DestroyWindow(window);
    }
  }
}

TEST_F(DibSectionTest, CreationRefusesWhatTheLayerDoesNotMake) {
  const HWND window = zelvor::null_window::createSurface(8, 8);
  const HDC dc = GetDC(window);
  struct Case {
    const char* what;
    WORD bitCount;
    DWORD compression;
    LONG width, height;
    UINT usage;
    bool fileMapping;
    HDC context;
    DWORD error;
  };
  // A handle value that no call returned.
  const HDC madeUp = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0xDEAD0));
  const Case cases[] = {
      {"16-bit pixels", 16, BI_RGB, 8, 8, DIB_RGB_COLORS, false, dc, ERROR_INVALID_PARAMETER},
      {"8-bit pixels", 8, BI_RGB, 8, 8, DIB_RGB_COLORS, false, dc, ERROR_INVALID_PARAMETER},
      {"compressed", 32, 3, 8, 8, DIB_RGB_COLORS, false, dc, ERROR_INVALID_PARAMETER},
      {"zero width", 32, BI_RGB, 0, 8, DIB_RGB_COLORS, false, dc, ERROR_INVALID_PARAMETER},
      {"negative width", 32, BI_RGB, -8, 8, DIB_RGB_COLORS, false, dc, ERROR_INVALID_PARAMETER},
      {"zero height", 32, BI_RGB, 8, 0, DIB_RGB_COLORS, false, dc, ERROR_INVALID_PARAMETER},
      {"palette colours", 32, BI_RGB, 8, 8, 1, false, dc, ERROR_INVALID_PARAMETER},
      {"a file mapping", 32, BI_RGB, 8, 8, DIB_RGB_COLORS, true, dc, ERROR_INVALID_PARAMETER},
      {"an unknown context", 32, BI_RGB, 8, 8, DIB_RGB_COLORS, false, madeUp, ERROR_INVALID_HANDLE},
      {"more bytes than an address space holds", 32, BI_RGB, std::numeric_limits<LONG>::max(),
       -std::numeric_limits<LONG>::max(), DIB_RGB_COLORS, false, dc, ERROR_NOT_ENOUGH_MEMORY},
  };
  // Each case starts from the valid 32-bit header and changes only its own fields.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    BITMAPINFO info = sectionInfo(test.width, test.height);
    info.bmiHeader.biBitCount = test.bitCount;
    info.bmiHeader.biCompression = test.compression;
    // bits starts non-null, so the check below shows that the failure writes null into it.
    void* bits = &info;
    SetLastError(0);
    const HANDLE mapping = test.fileMapping ? reinterpret_cast<HANDLE>(std::uintptr_t{0x40}) : nullptr;
    EXPECT_EQ(CreateDIBSection(test.context, &info, test.usage, &bits, mapping, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(GetLastError(), test.error);
  }
  // A null header fails too; its error code is not checked.
  EXPECT_EQ(CreateDIBSection(dc, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);

  // A section the system has no memory for: the limit stands in for it.
  zelvor::platform::setDibSectionByteLimit(8 * 8 * 4 - 1);
  // 8 × 8 × 4 = 256 bytes. A limit of 255 refuses it and a limit of 256 allows it, so a size equal
  // to the limit fits.
  const BITMAPINFO info = sectionInfo(8, -8);
  SetLastError(0);
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  zelvor::platform::setDibSectionByteLimit(8 * 8 * 4);
  const HBITMAP fits = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  EXPECT_NE(fits, nullptr);
  EXPECT_TRUE(DeleteObject(fits));
  // The limit is raised again, so later sections in this process are not refused by it.
  zelvor::platform::setDibSectionByteLimit(std::numeric_limits<std::int32_t>::max());
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST_F(DibSectionTest, BitBltFailsAsWindowsReportsIt) {
  const HWND window = zelvor::null_window::createSurface(8, 8);
  const HDC dc = GetDC(window);
  const SelectedSection section(dc, 8, -8);
  // A memory context that holds only its stock bitmap; it serves both as a refused destination and
  // as a refused source.
  const HDC emptyMemory = CreateCompatibleDC(dc);
  const HDC madeUp = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0xDEAD0));
  struct Case {
    const char* what;
    HDC dest;
    int width, height;
    HDC source;
    DWORD rop;
    DWORD error;
  };
  const Case cases[] = {
      {"another raster operation", dc, 8, 8, section.memory, 0x00EE0086, ERROR_INVALID_PARAMETER},
      {"negative width", dc, -8, 8, section.memory, SRCCOPY, ERROR_INVALID_PARAMETER},
      {"negative height", dc, 8, -8, section.memory, SRCCOPY, ERROR_INVALID_PARAMETER},
      {"unknown source", dc, 8, 8, madeUp, SRCCOPY, ERROR_INVALID_HANDLE},
      {"unknown destination", madeUp, 8, 8, section.memory, SRCCOPY, ERROR_INVALID_HANDLE},
      {"a window as source", dc, 8, 8, dc, SRCCOPY, ERROR_NOT_SUPPORTED},
      {"a memory context as destination", emptyMemory, 8, 8, section.memory, SRCCOPY, ERROR_NOT_SUPPORTED},
      {"a source holding the stock bitmap", dc, 8, 8, emptyMemory, SRCCOPY, ERROR_NOT_SUPPORTED},
  };
  for (const Case& test : cases) {
    SetLastError(0);
    EXPECT_FALSE(BitBlt(test.dest, 0, 0, test.width, test.height, test.source, 0, 0, test.rop)) << test.what;
    EXPECT_EQ(GetLastError(), test.error) << test.what;
  }
  // None of the failed copies recorded a blit.
  EXPECT_TRUE(zelvor::null_window::takeBlits(window).empty());
  // A zero-width copy returns true and changes no pixel.
  EXPECT_TRUE(BitBlt(dc, 0, 0, 0, 8, section.memory, 0, 0, SRCCOPY)) << "an empty copy succeeds";
  EXPECT_EQ(zelvor::null_window::pixels(window), std::vector<std::uint32_t>(64, white));
  EXPECT_TRUE(GdiFlush());

  // The window's end ends the copies to it, not the section.
  ReleaseDC(window, dc);
  // The context is taken before the window is destroyed, so the copy below fails because the
  // window has ended, not because of the context or the section.
  const HDC late = GetDC(window);
  DestroyWindow(window);
  SetLastError(0);
  EXPECT_FALSE(BitBlt(late, 0, 0, 8, 8, section.memory, 0, 0, SRCCOPY));
  EXPECT_NE(GetLastError(), 0u);
  // The late context is released after the window is gone; the result is not checked.
  ReleaseDC(window, late);
  EXPECT_TRUE(DeleteDC(emptyMemory));
}

TEST_F(DibSectionTest, SelectionAndDeletionFollowWindowsRules) {
  const BITMAPINFO info = sectionInfo(4, -4);
  const HBITMAP first = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  const HBITMAP second = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const HDC one = CreateCompatibleDC(nullptr);
  // A memory context can be made from another memory context.
  const HDC other = CreateCompatibleDC(one);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(other, nullptr);

  // The first selection into a new context returns its stock bitmap.
  const HGDIOBJ stock = SelectObject(one, first);
  ASSERT_NE(stock, nullptr);
  // While one holds first, selecting first into other fails and returns null.
  EXPECT_EQ(SelectObject(other, first), nullptr) << "a bitmap lives in one context at a time";
  EXPECT_FALSE(DeleteObject(first)) << "a selected bitmap stays";
  EXPECT_EQ(SelectObject(one, second), first) << "selecting returns what the context held";
  // first was freed when second replaced it, and other's own stock bitmap comes back.
  EXPECT_EQ(SelectObject(other, first), stock) << "a bitmap selected out is free again";
  EXPECT_TRUE(DeleteDC(other));
  // Deleting other releases first, so first can now be deleted even though other held it last.
  EXPECT_TRUE(DeleteObject(first)) << "a deleted context lets its bitmap go";
  EXPECT_EQ(SelectObject(one, first), nullptr) << "a deleted bitmap is no more";
  EXPECT_FALSE(DeleteObject(first));
  // Putting the stock bitmap back into one returns second and frees it for deletion.
  EXPECT_EQ(SelectObject(one, stock), second);
  EXPECT_TRUE(DeleteObject(second));
  EXPECT_TRUE(DeleteDC(one));
  // A second DeleteDC of the same context fails.
  EXPECT_FALSE(DeleteDC(one));
  SetLastError(0);
  EXPECT_EQ(CreateCompatibleDC(one), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Deleting a stock object returns true.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
}

// The Screen's use: several threads blit different rows of one section at
// once, and the section goes while nothing reads it.
TEST_F(DibSectionTest, ThreadsBlitDifferentRowsOfOneSectionAtOnce) {
  constexpr int width = 64;
  constexpr int bandRows = 4;
  constexpr int threads = 4;
  constexpr int height = bandRows * threads;
  const HWND window = zelvor::null_window::createSurface(width, height);
  const HDC dc = GetDC(window);
  {
    const SelectedSection section(dc, width, -height);
    ASSERT_NE(section.bits, nullptr);
    std::vector<std::thread> drawing;
    for (int band = 0; band < threads; ++band) {
      // Each thread writes and copies only its own four rows, while all threads share the
      // section's memory and the window's context.
      drawing.emplace_back([&, band] {
        for (int frame = 1; frame <= 50; ++frame) {
          for (int row = band * bandRows; row < (band + 1) * bandRows; ++row) {
            for (int column = 0; column < width; ++column) {
              // Frame numbers are stored from bit 20 up, so every frame changes every pixel and
              // the last frame can be recognised.
              section.bits[row * width + column] = pixelAt(row, column) ^ static_cast<std::uint32_t>(frame << 20);
            }
          }
          // The copy's result is not checked here; the pixels and the blit count are checked after
          // the join.
          BitBlt(dc, 0, band * bandRows, width, bandRows, section.memory, 0, band * bandRows, SRCCOPY);
        }
      });
    }
    // All threads finish before GdiFlush and before the section is released at the end of the
    // scope.
    for (auto& thread : drawing) thread.join();
    EXPECT_TRUE(GdiFlush());
  }
  const auto pixels = zelvor::null_window::pixels(window);
  for (int i = 0; i < width * height; ++i) {
    // The last frame, 50 = 0x32, shifted by 20 gives 0x03200000; the mask drops bits 24 and 25, so
    // pixel (0, 0) reads 0x00200000.
    ASSERT_EQ(pixels[i], (pixelAt(i / width, i % width) ^ (50u << 20)) & white) << "pixel " << i;
  }
  // Every copy of every frame was recorded: 50 per thread.
  EXPECT_EQ(zelvor::null_window::takeBlits(window).size(), 50u * threads);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// How a program finds the section behind a memory context it was given:
// the context's type, the bitmap selected into it, and what that bitmap is.
TEST_F(DibSectionTest, HandlesTellTheirType) {
  const HWND window = zelvor::null_window::createSurface(8, 8);
  const HDC dc = GetDC(window);
  // A section made without a context still has a memory context and a stock bitmap to check.
  const SelectedSection section(nullptr, 4, -4);
  const HDC emptyMemory = CreateCompatibleDC(nullptr);
  ASSERT_NE(emptyMemory, nullptr);
  struct Case {
    const char* what;
    HANDLE object;
    DWORD type;
  };
  const Case cases[] = {
      {"a window's context", dc, OBJ_DC},
      {"a memory context", section.memory, OBJ_MEMDC},
      {"a section", section.bitmap, OBJ_BITMAP},
      {"the stock bitmap", section.previous, OBJ_BITMAP},
      {"the white brush", GetStockObject(WHITE_BRUSH), OBJ_BRUSH},
  };
  for (const Case& test : cases) EXPECT_EQ(GetObjectType(test.object), test.type) << test.what;

  ReleaseDC(window, dc);
  EXPECT_TRUE(DeleteDC(emptyMemory));
  // A released window context, a deleted memory context, null, a made-up value and a cursor handle
  // each give type 0 and ERROR_INVALID_HANDLE.
  const HANDLE gone[] = {dc, emptyMemory, nullptr, reinterpret_cast<HANDLE>(std::uintptr_t{0xDEAD0}),
                         LoadCursorW(nullptr, IDC_ARROW)};
  for (const HANDLE object : gone) {
    SetLastError(0);
    EXPECT_EQ(GetObjectType(object), 0u) << object;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << object;
  }
  DestroyWindow(window);
}

TEST_F(DibSectionTest, TheCurrentBitmapIsTheOneSelected) {
  const HWND window = zelvor::null_window::createSurface(8, 8);
  const HDC dc = GetDC(window);
  const SelectedSection section(dc, 4, 4);
  EXPECT_EQ(GetCurrentObject(section.memory, OBJ_BITMAP), section.bitmap);
  // Selecting the stock bitmap returns the section, and selecting the section again below restores
  // what the destructor expects.
  EXPECT_EQ(SelectObject(section.memory, section.previous), section.bitmap);
  EXPECT_EQ(GetCurrentObject(section.memory, OBJ_BITMAP), section.previous) << "the stock bitmap again";
  EXPECT_EQ(SelectObject(section.memory, section.bitmap), section.previous);

  SetLastError(0);
  // A window's context holds no bitmap; the layer answers ERROR_NOT_SUPPORTED instead of null
  // alone.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr) << "a window's context has no bitmap to describe";
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  SetLastError(0);
  EXPECT_EQ(GetCurrentObject(section.memory, OBJ_BRUSH), nullptr) << "the layer keeps bitmaps only";
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  const HDC madeUp = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0xDEAD0));
  SetLastError(0);
  EXPECT_EQ(GetCurrentObject(madeUp, OBJ_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// A DIBSECTION when the buffer holds one, else the BITMAP it begins with;
// the row count is positive either way up, in the header too, as Windows
// gives it.
TEST_F(DibSectionTest, GetObjectDescribesASectionAsWindowsDoes) {
  for (const LONG height : {-3, 3}) {
    SCOPED_TRACE(height < 0 ? "top-down" : "bottom-up");
    const SelectedSection section(nullptr, 5, height);
    ASSERT_NE(section.bits, nullptr);

    DIBSECTION described;
    // The 0xA5 fill shows any field the call leaves unwritten.
    std::memset(&described, 0xA5, sizeof described);
    ASSERT_EQ(GetObjectW(section.bitmap, sizeof described, &described), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(described.dsBm.bmType, 0);
    EXPECT_EQ(described.dsBm.bmWidth, 5);
    // The height is positive, 3, for both row orders, as the comment above says.
    EXPECT_EQ(described.dsBm.bmHeight, 3);
    // 5 pixels × 4 bytes = 20; at 32 bits a row needs no padding.
    EXPECT_EQ(described.dsBm.bmWidthBytes, 20);
    EXPECT_EQ(described.dsBm.bmPlanes, 1);
    EXPECT_EQ(described.dsBm.bmBitsPixel, 32);
    // bmBits is the pointer that CreateDIBSection returned, whichever way up the rows lie.
    EXPECT_EQ(described.dsBm.bmBits, section.bits) << "the first memory row";
    EXPECT_EQ(described.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(described.dsBmih.biWidth, 5);
    EXPECT_EQ(described.dsBmih.biHeight, 3);
    EXPECT_EQ(described.dsBmih.biPlanes, 1);
    EXPECT_EQ(described.dsBmih.biBitCount, 32);
    EXPECT_EQ(described.dsBmih.biCompression, BI_RGB);
    // 20 bytes × 3 rows = 60.
    EXPECT_EQ(described.dsBmih.biSizeImage, 60u);
    for (const DWORD field : described.dsBitfields) EXPECT_EQ(field, 0u);
    EXPECT_EQ(described.dshSection, nullptr);
    EXPECT_EQ(described.dsOffset, 0u);

    // A buffer too small for a DIBSECTION gets the BITMAP and nothing past it.
    std::byte shorter[sizeof(DIBSECTION) - 1];
    std::memset(shorter, 0xA5, sizeof shorter);
    ASSERT_EQ(GetObjectW(section.bitmap, sizeof shorter, shorter), static_cast<int>(sizeof(BITMAP)));
    BITMAP bitmap;
    std::memcpy(&bitmap, shorter, sizeof bitmap);
    EXPECT_EQ(
        std::tie(bitmap.bmType, bitmap.bmWidth, bitmap.bmHeight, bitmap.bmWidthBytes, bitmap.bmPlanes,
                 bitmap.bmBitsPixel, bitmap.bmBits),
        std::tie(described.dsBm.bmType, described.dsBm.bmWidth, described.dsBm.bmHeight, described.dsBm.bmWidthBytes,
                 described.dsBm.bmPlanes, described.dsBm.bmBitsPixel, described.dsBm.bmBits));
    // The call wrote the BITMAP and nothing after it.
    for (std::size_t i = sizeof(BITMAP); i < sizeof shorter; ++i) ASSERT_EQ(shorter[i], std::byte{0xA5}) << i;
  }
}

TEST_F(DibSectionTest, GetObjectDescribesTheStockBitmapAndRefusesTheRest) {
  const SelectedSection section(nullptr, 2, -2);
  DIBSECTION described{};
  ASSERT_EQ(GetObjectW(section.previous, sizeof described, &described), static_cast<int>(sizeof(BITMAP)))
      << "not a DIB section";
  // The stock bitmap is one 1-bit pixel; its row is padded to 2 bytes, and it has no pixel
  // pointer.
  EXPECT_EQ(described.dsBm.bmWidth, 1);
  EXPECT_EQ(described.dsBm.bmHeight, 1);
  EXPECT_EQ(described.dsBm.bmWidthBytes, 2);
  EXPECT_EQ(described.dsBm.bmPlanes, 1);
  EXPECT_EQ(described.dsBm.bmBitsPixel, 1);
  EXPECT_EQ(described.dsBm.bmBits, nullptr);

  // A size query with a null buffer returns sizeof(BITMAP), not sizeof(DIBSECTION), even for a
  // section.
  EXPECT_EQ(GetObjectW(section.bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP))) << "the size it needs";
  struct Case {
    const char* what;
    HANDLE object;
    int size;
    DWORD error;
  };
  const Case cases[] = {
      {"a buffer smaller than a BITMAP", section.bitmap, sizeof(BITMAP) - 1, ERROR_INVALID_PARAMETER},
      {"a negative size", section.bitmap, -1, ERROR_INVALID_PARAMETER},
      {"a memory context", section.memory, sizeof described, ERROR_INVALID_HANDLE},
      {"the white brush", GetStockObject(WHITE_BRUSH), sizeof described, ERROR_NOT_SUPPORTED},
      {"a made-up handle", reinterpret_cast<HANDLE>(std::uintptr_t{0xDEAD0}), sizeof described, ERROR_INVALID_HANDLE},
  };
  for (const Case& test : cases) {
    // The buffer is refilled for each case, so the check below sees what this case wrote.
    std::memset(&described, 0xA5, sizeof described);
    SetLastError(0);
    EXPECT_EQ(GetObjectW(test.object, test.size, &described), 0) << test.what;
    EXPECT_EQ(GetLastError(), test.error) << test.what;
    // bmType is the first field; its fill pattern still there means the failed call wrote nothing.
    EXPECT_EQ(described.dsBm.bmType, static_cast<LONG>(0xA5A5A5A5)) << test.what << ": nothing written";
  }
}

// A 24-bit section is what a program may hand to code that draws only 32-bit
// pixels, which must tell it apart: the layer makes one as Windows does (rows
// padded to 4 bytes, the first on a page boundary), describes it and reads
// it back, but copies it to no window.
TEST_F(DibSectionTest, A24BitSectionIsDescribedAndReadBackButNotCopied) {
  const HWND window = zelvor::null_window::createSurface(8, 8);
  const HDC dc = GetDC(window);
  for (const LONG height : {-3, 3}) {
    SCOPED_TRACE(height < 0 ? "top-down" : "bottom-up");
    BITMAPINFO info = sectionInfo(5, height);
    // Only the bit count differs from the 32-bit header, so the stride and the image size follow
    // from 24 bits.
    info.bmiHeader.biBitCount = 24;
    void* first = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &first, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const HDC memory = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    ASSERT_NE(previous, nullptr);

    DIBSECTION described{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof described, &described), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(described.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(described.dsBmih.biBitCount, 24);
    // 5 × 3 = 15 bytes, padded to 16; the image is 16 × 3 = 48 bytes.
    EXPECT_EQ(described.dsBm.bmWidthBytes, 16) << "5 pixels of 3 bytes, padded to 4";
    EXPECT_EQ(described.dsBmih.biSizeImage, 48u);
    EXPECT_EQ(described.dsBm.bmBits, first);

    // Memory row r, column c: blue 0x10 + c, green 0x20 + r, red 0x30.
    auto* const bytes = static_cast<std::uint8_t*>(first);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 5; ++c) {
        // Rows are 16 bytes apart, the padded stride, and not 15.
        std::uint8_t* const pixel = bytes + r * 16 + c * 3;
        pixel[0] = std::uint8_t(0x10 + c);
        pixel[1] = std::uint8_t(0x20 + r);
        pixel[2] = 0x30;
      }
    }
    for (int y = 0; y < 3; ++y) {
      const int memoryRow = height < 0 ? y : 2 - y;
      for (int x = 0; x < 5; ++x) {
        // COLORREF puts red in the low byte and blue in bits 16..23. Example, top-down at (1, 0):
        // 0x11 << 16 | 0x20 << 8 | 0x30 = 0x00112030.
        const COLORREF expected = (0x10u + x) << 16 | (0x20u + memoryRow) << 8 | 0x30u;
        EXPECT_EQ(GetPixel(memory, x, y), expected) << "pixel (" << x << ", " << y << ")";
      }
    }

    SetLastError(0);
    // A 24-bit section can be read but not copied; the copy fails with ERROR_NOT_SUPPORTED.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 5, 3, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    SelectObject(memory, previous);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST_F(DibSectionTest, SectionMemoryStartsOnAPageBoundary) {
  // A width of 1, 5 or 800 pixels makes no difference: the first byte always starts a 4096-byte
  // page.
  for (const LONG width : {1, 5, 800}) {
    const SelectedSection section(nullptr, width, -3);
    ASSERT_NE(section.bits, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(section.bits) % 4096, 0u) << width << " pixels wide";
  }
}

// GetPixel tells which way up a section's rows lie: row 0 is the picture's
// top, memory row 0 of a top-down section and the last of a bottom-up one.
TEST_F(DibSectionTest, GetPixelReadsThePictureWhicheverWayUpItsRowsLie) {
  for (const LONG height : {-2, 2}) {
    SCOPED_TRACE(height < 0 ? "top-down" : "bottom-up");
    const SelectedSection section(nullptr, 3, height);
    ASSERT_NE(section.bits, nullptr);
    // Memory row r, column c: blue 0x10 + c, green 0x20 + r, red 0x30, and a
    // fourth byte GetPixel leaves out.
    for (int r = 0; r < 2; ++r) {
      // As a little-endian uint32, blue is the low byte and the 0xA5 top byte is the one GetPixel
      // drops.
      for (int c = 0; c < 3; ++c) section.bits[r * 3 + c] = 0xA5300000u | (0x20u + r) << 8 | (0x10u + c);
    }
    for (int y = 0; y < 2; ++y) {
      const int memoryRow = height < 0 ? y : 1 - y;
      for (int x = 0; x < 3; ++x) {
        const COLORREF expected = (0x10u + x) << 16 | (0x20u + memoryRow) << 8 | 0x30u;
        EXPECT_EQ(GetPixel(section.memory, x, y), expected) << "pixel (" << x << ", " << y << ")";
      }
    }
    // One past each edge and one before each edge all give CLR_INVALID.
    for (const auto& [x, y] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
      EXPECT_EQ(GetPixel(section.memory, x, y), CLR_INVALID) << "outside, at (" << x << ", " << y << ")";
    }
  }

  const HDC empty = CreateCompatibleDC(nullptr);
  // A new memory context reads its stock bitmap: pixel (0, 0) is black and (1, 0) lies outside.
  EXPECT_EQ(GetPixel(empty, 0, 0), 0u) << "the stock bitmap's one black pixel";
  EXPECT_EQ(GetPixel(empty, 1, 0), CLR_INVALID);
  EXPECT_TRUE(DeleteDC(empty));
  const HWND window = zelvor::null_window::createSurface(8, 8);
  const HDC dc = GetDC(window);
  SetLastError(0);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID) << "the layer does not read windows back";
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  SetLastError(0);
  // empty was deleted above, so GetPixel on it fails with ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetPixel(empty, 0, 0), CLR_INVALID) << "a deleted context";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
