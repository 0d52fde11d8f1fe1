// A kernel event handle owned for the length of a test, for the suites that
// drive the wait calls directly. Test thread owns it; any thread may wait.
#pragma once

#include "platform/win32.h"

using namespace zelvor::win32;

class TestEvent {
 public:
  explicit TestEvent(bool manualReset = true, bool initialState = false)
      : handle(CreateEventW(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, nullptr)) {}
  ~TestEvent() { CloseHandle(handle); }
  TestEvent(const TestEvent&) = delete;
  TestEvent& operator=(const TestEvent&) = delete;
  HANDLE get() const { return handle; }

 private:
  HANDLE handle;
};
