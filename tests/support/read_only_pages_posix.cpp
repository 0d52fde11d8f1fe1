// ReadOnlyPages through mprotect (see read_only_pages.h).
#include "tests/support/read_only_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zelvor::testing {

ReadOnlyPages::ReadOnlyPages(void* start, std::size_t length) {
  auto const page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // begin rounds up and end rounds down to a page boundary, so only whole pages inside the range
  // are touched. With page 4096, start 0x1010 and length 0x3000, begin is 0x2000 and end is
  // 0x4000: two pages.
  auto const begin = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
  auto const end = (reinterpret_cast<std::uintptr_t>(start) + length) / page * page;
  // Fields stay zero here, so protectedBytes() reports 0 and the destructor does nothing.
  if (end <= begin) return;
  if (::mprotect(reinterpret_cast<void*>(begin), end - begin, PROT_READ) != 0) return;
  first = reinterpret_cast<void*>(begin);
  bytes = end - begin;
}

ReadOnlyPages::~ReadOnlyPages() {
  if (bytes > 0) ::mprotect(first, bytes, PROT_READ | PROT_WRITE);
}

}  // namespace zelvor::testing
