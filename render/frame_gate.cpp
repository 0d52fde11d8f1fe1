// The frame gate; see frame_gate.h for who calls what and why it polls.
#include "render/frame_gate.h"

#include "platform/win32.h"

namespace zelvor {

namespace {

// A little over what waking a thread whose processor has gone idle costs on
// the virtual machines we measured (40 to 50 µs), and ten times a band of
// the demonstration's scene.
constexpr std::chrono::microseconds pollLimit{100};

std::chrono::nanoseconds pollTimeForThisMachine() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 1 ? std::chrono::nanoseconds(pollLimit) : std::chrono::nanoseconds::zero();
}

// Calls ready() until it returns true or `limit` has passed, pausing the
// processor between calls; returns the last answer.
template <class Ready>
bool pollUntil(Ready&& ready, std::chrono::nanoseconds limit) {
  if (ready()) return true;
  if (limit <= std::chrono::nanoseconds::zero()) return false;
  auto const deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The clock is read once per handful of looks: it costs more than one.
    for (int i = 0; i < 16; ++i) {
      YieldProcessor();
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return ready();
  }
}

}  // namespace

FrameGate::FrameGate() : polling(pollTimeForThisMachine()) {}

void FrameGate::close() {
  state.store(State::shut, std::memory_order_relaxed);
  sharesLeft.store(0, std::memory_order_relaxed);
  opened.reset();
}

void FrameGate::open(bool drawable) noexcept {
  state.store(drawable ? State::drawable : State::abandoned, std::memory_order_release);
  try {
    opened.set();
  } catch (const std::exception&) {
    // Workers that sleep at the gate look again every millisecond.
  }
}

bool FrameGate::waitUntilOpen() {
  if (!pollUntil([this] { return isOpen(); }, polling)) {
    while (!isOpen()) opened.wait(1);
  }
  return state.load(std::memory_order_acquire) == State::drawable;
}

bool FrameGate::pollUntilSharesDone() const {
  return pollUntil([this] { return sharesLeft.load(std::memory_order_acquire) <= 0; }, polling);
}

}  // namespace zelvor
