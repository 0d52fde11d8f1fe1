// Memory a test makes read-only for a while, so that any write into it ends
// the process at once (SIGSEGV, an access violation) instead of passing
// unseen: the way to show that code only reads memory it is given. On Linux
// through mprotect, on Windows through VirtualProtect. The thread that makes
// it owns it; other threads' writes fault too.
#pragma once

#include <cstddef>

namespace zelvor::testing {

class ReadOnlyPages {
 public:
  // Protects the whole pages inside [first, first + bytes): memory that
  // starts on a page boundary and spans whole pages is protected whole.
  ReadOnlyPages(void* first, std::size_t bytes);
  // Gives them back what they allowed before (Windows), or reading and
  // writing (POSIX, which cannot tell).
  ~ReadOnlyPages();
  ReadOnlyPages(const ReadOnlyPages&) = delete;
  ReadOnlyPages& operator=(const ReadOnlyPages&) = delete;

  // The bytes protected from `first` on; 0 when the system refused, or no
  // whole page lies inside.
  std::size_t protectedBytes() const { return bytes; }

 private:
  void* first = nullptr;
  std::size_t bytes = 0;
  unsigned long previousAccess = 0;
};

}  // namespace zelvor::testing
