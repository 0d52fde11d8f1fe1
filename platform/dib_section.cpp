// DIB sections and the memory device contexts that hold them:
// CreateDIBSection, CreateCompatibleDC, SelectObject, BitBlt, GdiFlush,
// DeleteObject and DeleteDC, and what describes them: GetObjectType,
// GetCurrentObject, GetObjectW and GetPixel. Any thread.
//
// Sections and memory contexts are named, like windows, by opaque handles
// that are never reused and are looked up in one table, so a deleted or
// made-up handle fails instead of reaching freed memory. A copy holds its
// section by a shared reference: a section deleted while another thread
// copies from it goes once that copy is done.
#include "platform/dib_section.h"

#include "platform/gdi_blit.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace zelvor::platform {
namespace {

// Starting on a page boundary, as Windows' sections do, so that a program
// may set whole pages of a section read-only (VirtualProtect, mprotect).
constexpr std::align_val_t sectionAlignment{4096};

class OrdinaryMemory final : public SectionMemory {
 public:
  static std::unique_ptr<OrdinaryMemory> allocate(std::size_t bytes) {
    auto* const storage = static_cast<std::byte*>(::operator new[](bytes, sectionAlignment, std::nothrow));
    if (storage == nullptr) return nullptr;
    std::memset(storage, 0, bytes);
    return std::unique_ptr<OrdinaryMemory>(new OrdinaryMemory(storage));
  }
  ~OrdinaryMemory() override { ::operator delete[](bits(), sectionAlignment); }

 private:
  explicit OrdinaryMemory(std::byte* storage) : SectionMemory(storage) {}
};

// The bytes of a memory row of a section of that header, padded to a
// multiple of 4 as Windows pads them.
std::int64_t rowStride(const BITMAPINFOHEADER& header) {
  return (std::int64_t{header.biWidth} * header.biBitCount + 31) / 32 * 4;
}

struct Section {
  BITMAPINFOHEADER header{};  // as created: biHeight's sign says top-down or bottom-up
  std::unique_ptr<SectionMemory> memory;
  HDC selectedInto = nullptr;  // under the table's mutex

  int rows() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
  bool topDown() const { return header.biHeight < 0; }
  // Bytes from one memory row to the next: rows start on 4-byte boundaries.
  std::int64_t stride() const { return rowStride(header); }
};

struct MemoryContext {
  HGDIOBJ selected = nullptr;  // a section's handle, or the stock bitmap's
};

struct GdiTable {
  std::mutex mutex;
  std::map<HGDIOBJ, std::shared_ptr<Section>> sections;
  std::map<HDC, MemoryContext> memoryContexts;
};

GdiTable& gdiTable() {
  static GdiTable instance;
  return instance;
}

// What a new memory device context holds, as on Windows: a 1 × 1 bitmap that
// is nobody's to delete.
GdiObject* stockBitmap() {
  static char object;
  return reinterpret_cast<GdiObject*>(&object);
}

std::atomic<std::size_t> sectionByteLimit{std::numeric_limits<std::int32_t>::max()};

// Bytes of a section of that header, or 0 when it is not one the layer makes:
// 32-bit pixels, which it draws and copies, and 24-bit ones, which it only
// describes and reads back (so that a program can tell them apart).
std::size_t sectionBytes(const BITMAPINFOHEADER& header) {
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
      (header.biBitCount != 32 && header.biBitCount != 24) || header.biCompression != BI_RGB || header.biWidth <= 0 ||
      header.biHeight == 0 || header.biHeight == std::numeric_limits<LONG>::min()) {
    return 0;
  }
  const auto rows = static_cast<std::uint64_t>(header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight);
  const std::uint64_t bytes = static_cast<std::uint64_t>(rowStride(header)) * rows;
  return bytes > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                         : static_cast<std::size_t>(bytes);
}

HDC toContext(std::uintptr_t value) { return reinterpret_cast<HDC>(value); }
HGDIOBJ toObject(std::uintptr_t value) { return reinterpret_cast<HGDIOBJ>(value); }

// The section selected into a memory context; null for an unknown context
// (ERROR_INVALID_HANDLE) or one that holds the stock bitmap
// (ERROR_NOT_SUPPORTED), and `known` says which.
std::shared_ptr<Section> selectedSection(HDC dc, bool& known) {
  auto& table = gdiTable();
  const std::lock_guard lock(table.mutex);
  const auto context = table.memoryContexts.find(dc);
  known = context != table.memoryContexts.end();
  if (!known) return nullptr;
  const auto section = table.sections.find(context->second.selected);
  return section == table.sections.end() ? nullptr : section->second;
}

// The table entry of a handle, or null after setting ERROR_INVALID_HANDLE.
// The caller holds the table's mutex.
template <class Map>
typename Map::mapped_type* findHandle(Map& map, const typename Map::key_type& handle) {
  const auto found = map.find(handle);
  if (found != map.end()) return &found->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// The section a context held is free to be selected elsewhere (nothing for
// the stock bitmap). The caller holds the table's mutex.
void releaseSelection(GdiTable& table, HGDIOBJ selected) {
  if (const auto section = table.sections.find(selected); section != table.sections.end()) {
    section->second->selectedInto = nullptr;
  }
}

bool isMemoryContext(HDC dc) {
  auto& table = gdiTable();
  const std::lock_guard lock(table.mutex);
  return table.memoryContexts.contains(dc);
}

// GetObjectW's answer for a section: its first memory row and the header it
// was made with, as Windows gives them back. Zeroed whole first, padding
// included, since the program gets the bytes.
void describeSection(const Section& section, DIBSECTION& description) {
  std::memset(&description, 0, sizeof description);
  const LONG width = section.header.biWidth;
  description.dsBm.bmWidth = width;
  description.dsBm.bmHeight = section.rows();
  // Within LONG: a section's bytes stay below the layer's limit.
  description.dsBm.bmWidthBytes = static_cast<LONG>(section.stride());
  description.dsBm.bmPlanes = 1;
  description.dsBm.bmBitsPixel = section.header.biBitCount;
  description.dsBm.bmBits = section.memory->bits();
  description.dsBmih = section.header;
  description.dsBmih.biHeight = section.rows();
  description.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  description.dsBmih.biSizeImage = static_cast<DWORD>(sectionBytes(section.header));
}

// The stock bitmap a new memory context holds, as Windows has it: one
// monochrome pixel in a row of 2 bytes, with no memory of its own.
constexpr BITMAP stockBitmapDescription{0, 1, 1, 2, 1, 1, nullptr};

}  // namespace

void setDibSectionByteLimit(std::size_t bytes) { sectionByteLimit.store(bytes); }

}  // namespace zelvor::platform

using zelvor::platform::findHandle;
using zelvor::platform::gdiTable;
using zelvor::platform::releaseSelection;
using zelvor::platform::Section;

namespace zelvor::win32 {

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits != nullptr) *bits = nullptr;
  const std::size_t bytes = info != nullptr ? zelvor::platform::sectionBytes(info->bmiHeader) : 0;
  if (bytes == 0 || usage != DIB_RGB_COLORS || section != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<zelvor::platform::Window> window;
  if (dc != nullptr) {
    window = zelvor::platform::findDeviceContextWindow(dc);
    if (!window && !zelvor::platform::isMemoryContext(dc)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  if (bytes > zelvor::platform::sectionByteLimit.load()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }

  auto made = std::make_shared<Section>();
  made->header = info->bmiHeader;
  // Only 32-bit pixels reach a window.
  if (window && made->header.biBitCount == 32) {
    const std::lock_guard lock(window->drawMutex);
    if (window->life.load() != zelvor::platform::WindowLife::Gone) {
      made->memory = window->backend->sectionMemory(*window, bytes);
    }
  }
  if (!made->memory) made->memory = zelvor::platform::OrdinaryMemory::allocate(bytes);
  if (!made->memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* const first = made->memory->bits();
  const HGDIOBJ handle = zelvor::platform::toObject(zelvor::platform::newHandleValue());
  {
    auto& table = gdiTable();
    const std::lock_guard lock(table.mutex);
    table.sections.emplace(handle, std::move(made));
  }
  if (bits != nullptr) *bits = first;
  return handle;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc != nullptr && !zelvor::platform::findDeviceContextWindow(dc) && !zelvor::platform::isMemoryContext(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const HDC memory = zelvor::platform::toContext(zelvor::platform::newHandleValue());
  auto& table = gdiTable();
  const std::lock_guard lock(table.mutex);
  table.memoryContexts.emplace(memory, zelvor::platform::MemoryContext{zelvor::platform::stockBitmap()});
  return memory;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto& table = gdiTable();
  const std::lock_guard lock(table.mutex);
  auto* const context = findHandle(table.memoryContexts, dc);
  if (!context) return nullptr;
  HGDIOBJ const previous = context->selected;
  if (object == previous) return previous;
  if (object != zelvor::platform::stockBitmap()) {
    auto* const section = findHandle(table.sections, object);
    if (!section) return nullptr;
    // A bitmap is selected into one context at a time.
    if ((*section)->selectedInto != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    (*section)->selectedInto = dc;
  }
  releaseSelection(table, previous);
  context->selected = object;
  return previous;
}

BOOL BitBlt(HDC dest, int xDest, int yDest, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
  if (rop != SRCCOPY || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool sourceIsMemory = false;
  const std::shared_ptr<Section> section = zelvor::platform::selectedSection(source, sourceIsMemory);
  const auto window = zelvor::platform::findDeviceContextWindow(dest);
  if (!section || !window) {
    const bool sourceKnown = sourceIsMemory || zelvor::platform::findDeviceContextWindow(source);
    const bool destKnown = window || zelvor::platform::isMemoryContext(dest);
    SetLastError(sourceKnown && destKnown ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (section->header.biBitCount != 32) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (width == 0 || height == 0) return TRUE;

  // StretchDIBits' row mapping does the clipping: a top-down section's row y
  // is DIB row y, a bottom-up one's is DIB row rows - 1 - y, and a positive
  // source height shows either the right way up. A row far outside the int
  // range lies outside the section whether clamped or not.
  const std::int64_t firstRow = section->topDown() ? ySrc : std::int64_t{section->rows()} - ySrc - height;
  const int dibRow = static_cast<int>(
      std::clamp<std::int64_t>(firstRow, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  BITMAPINFO info{};
  info.bmiHeader = section->header;
  const std::lock_guard lock(window->drawMutex);
  if (window->life.load() == zelvor::platform::WindowLife::Gone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto copy = zelvor::platform::planDibCopy(window->width, window->height, xDest, yDest, width, height, xSrc,
                                                  dibRow, width, height, &info, DIB_RGB_COLORS, SRCCOPY);
  const auto clamp = [](std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
  };
  if (!copy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT destination{xDest, yDest, clamp(std::int64_t{xDest} + width), clamp(std::int64_t{yDest} + height)};
  window->backend->copySection(*window, *copy, destination, *section->memory);
  return TRUE;
}

BOOL GdiFlush() {
  zelvor::platform::waitForSectionReads();
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == GetStockObject(WHITE_BRUSH) || object == zelvor::platform::stockBitmap()) return TRUE;
  std::shared_ptr<Section> section;
  {
    auto& table = gdiTable();
    const std::lock_guard lock(table.mutex);
    auto* const found = findHandle(table.sections, object);
    if (!found) return FALSE;
    if ((*found)->selectedInto != nullptr) return FALSE;
    section = std::move(*found);
    table.sections.erase(object);
  }
  // The memory goes here, once the window system has read it, unless a copy
  // on another thread still holds the section.
  section.reset();
  return TRUE;
}

BOOL DeleteDC(HDC dc) {
  auto& table = gdiTable();
  const std::lock_guard lock(table.mutex);
  auto* const context = findHandle(table.memoryContexts, dc);
  if (!context) return FALSE;
  releaseSelection(table, context->selected);
  table.memoryContexts.erase(dc);
  return TRUE;
}

DWORD GetObjectType(HANDLE object) {
  const auto gdiObject = static_cast<HGDIOBJ>(object);
  const auto dc = static_cast<HDC>(object);
  if (gdiObject == GetStockObject(WHITE_BRUSH)) return OBJ_BRUSH;
  if (gdiObject == zelvor::platform::stockBitmap()) return OBJ_BITMAP;
  {
    auto& table = gdiTable();
    const std::lock_guard lock(table.mutex);
    if (table.sections.contains(gdiObject)) return OBJ_BITMAP;
    if (table.memoryContexts.contains(dc)) return OBJ_MEMDC;
  }
  if (zelvor::platform::findDeviceContextWindow(dc)) return OBJ_DC;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  if (type != OBJ_BITMAP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  {
    auto& table = gdiTable();
    const std::lock_guard lock(table.mutex);
    if (const auto context = table.memoryContexts.find(dc); context != table.memoryContexts.end()) {
      return context->second.selected;
    }
  }
  SetLastError(zelvor::platform::findDeviceContextWindow(dc) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
  return nullptr;
}

int GetObjectW(HANDLE object, int size, LPVOID buffer) {
  const auto gdiObject = static_cast<HGDIOBJ>(object);
  std::shared_ptr<Section> section;
  if (gdiObject != zelvor::platform::stockBitmap()) {
    auto& table = gdiTable();
    const std::lock_guard lock(table.mutex);
    if (const auto found = table.sections.find(gdiObject); found != table.sections.end()) section = found->second;
  }
  if (!section && gdiObject != zelvor::platform::stockBitmap()) {
    SetLastError(gdiObject == GetStockObject(WHITE_BRUSH) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return 0;
  }
  constexpr int bitmapSize = sizeof(BITMAP);
  constexpr int sectionSize = sizeof(DIBSECTION);
  if (buffer == nullptr) return bitmapSize;
  if (size < bitmapSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!section) {
    std::memcpy(buffer, &zelvor::platform::stockBitmapDescription, bitmapSize);
    return bitmapSize;
  }
  DIBSECTION description;
  zelvor::platform::describeSection(*section, description);
  const int written = size >= sectionSize ? sectionSize : bitmapSize;
  std::memcpy(buffer, &description, static_cast<std::size_t>(written));
  return written;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  bool known = false;
  const std::shared_ptr<Section> section = zelvor::platform::selectedSection(dc, known);
  if (!known) {
    SetLastError(zelvor::platform::findDeviceContextWindow(dc) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  if (!section) return x == 0 && y == 0 ? 0 : CLR_INVALID;  // the stock bitmap's one black pixel
  const int width = section->header.biWidth;
  const int rows = section->rows();
  if (x < 0 || x >= width || y < 0 || y >= rows) return CLR_INVALID;
  const int memoryRow = section->topDown() ? y : rows - 1 - y;
  const std::size_t pixelBytes = section->header.biBitCount / 8;
  std::uint32_t pixel = 0;  // 0x??RRGGBB: blue, green, red (and a fourth byte) in memory
  std::memcpy(
      &pixel,
      section->memory->bits() + std::size_t(memoryRow) * std::size_t(section->stride()) + std::size_t(x) * pixelBytes,
      3);
  return (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
}

}  // namespace zelvor::win32
