// One operating-system thread that runs a function object with a
// ThreadNotifier, stopped cooperatively by interrupt() and join().
#pragma once

#include "../platform/win32.h"
#include "api.h"
#include "thread_notifier.h"

#include <functional>

namespace zelvor {

class ZELVOR_API Thread {
 public:
  using Body = std::function<void(ThreadNotifier&)>;

  Thread();
  // stop.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void start(Body body);
  void interrupt();
  void join();
  // Interrupts and joins a running thread; never throws. When the interrupt
  // cannot be delivered to a thread that is still running, nothing can stop
  // it and nothing it uses may be freed under it: the process ends at once,
  // with a line on standard error and exit code 1, instead of going on with
  // a thread it can neither stop nor outlive.
  void stop() noexcept;

  HANDLE getHandle() const { return handle; }

 private:
  static unsigned __stdcall threadEntry(void* argument);

  HANDLE handle = nullptr;
  ThreadNotifier notifier;
  Body body;
};

}  // namespace zelvor
