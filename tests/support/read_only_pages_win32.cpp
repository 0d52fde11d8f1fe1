// ReadOnlyPages through VirtualProtect (see read_only_pages.h).
#include "tests/support/read_only_pages.h"

#include <windows.h>

#include <cstdint>

namespace zelvor::testing {

ReadOnlyPages::ReadOnlyPages(void* start, std::size_t length) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  // The same rounding as on POSIX follows: begin rounds up and end rounds down, so only whole
  // pages inside the range are changed.
  auto const page = static_cast<std::uintptr_t>(system.dwPageSize);
  auto const begin = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
  auto const end = (reinterpret_cast<std::uintptr_t>(start) + length) / page * page;
  if (end <= begin) return;
  DWORD previous = 0;
  // VirtualProtect reports in previous the protection of the first page of the range, and that one
  // value is what the destructor restores on every page.
  if (!VirtualProtect(reinterpret_cast<void*>(begin), end - begin, PAGE_READONLY, &previous)) return;
  previousAccess = previous;
  first = reinterpret_cast<void*>(begin);
  bytes = end - begin;
}

ReadOnlyPages::~ReadOnlyPages() {
  DWORD ignored = 0;
  // bytes is nonzero only after a successful VirtualProtect, so a refused or empty range is left
  // alone.
  if (bytes > 0) VirtualProtect(first, bytes, static_cast<DWORD>(previousAccess), &ignored);
}

}  // namespace zelvor::testing
