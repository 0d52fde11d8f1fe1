// A critical section owned by its object, and the scoped guard through which
// every lock of zelvor is taken, so that each exit path releases it.
#pragma once

#include "../platform/win32.h"
#include "api.h"

namespace zelvor {

// Recursive: the holding thread may enter again.
class ZELVOR_API CriticalSection {
 public:
  CriticalSection() { InitializeCriticalSection(&section); }
  // A thread that finds it taken tries again up to spinCount times before it
  // sleeps: for locks held only a few microseconds, where a sleep and its
  // wake-up would cost more than the wait.
  explicit CriticalSection(DWORD spinCount) { InitializeCriticalSectionAndSpinCount(&section, spinCount); }
  ~CriticalSection() { DeleteCriticalSection(&section); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void enter() { EnterCriticalSection(&section); }
  void leave() { LeaveCriticalSection(&section); }

 private:
  CRITICAL_SECTION section;
};

class ZELVOR_API CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& section) : section(section) { section.enter(); }
  ~CriticalSectionLock() { section.leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& section;
};

}  // namespace zelvor
