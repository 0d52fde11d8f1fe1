// How a thread body learns that its owner wants it to stop: its sleeps and
// waits end early with InterruptedException once the owner interrupts it.
#pragma once

#include "api.h"
#include "event.h"

#include <cstdint>

namespace zelvor {

class ZELVOR_API ThreadNotifier {
 public:
  ThreadNotifier();
  ThreadNotifier(const ThreadNotifier&) = delete;
  ThreadNotifier& operator=(const ThreadNotifier&) = delete;

  bool isInterrupted();
  // Throws InterruptedException when interrupted before the time elapses.
  void sleep(std::uint32_t milliseconds);
  // Waits for e or the interrupt; the interrupt wins when both are signalled
  // and throws InterruptedException. The second form gives up after the time
  // and returns false.
  bool wait(Event& e);
  bool wait(Event& e, std::uint32_t milliseconds);

  Event event;  // the interrupt event, set by Thread::interrupt
};

}  // namespace zelvor
