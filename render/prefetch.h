// A hint to the processor to bring memory into its caches ahead of a read:
// where a walk knows the next few places it will read at random, asking for
// them together lets their loads overlap instead of waiting one by one. Has
// no effect on what the program computes. Any thread.
#pragma once

namespace zelvor {

inline void prefetchForRead(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, 0, 3);
#else
  static_cast<void>(address);
#endif
}

}  // namespace zelvor
