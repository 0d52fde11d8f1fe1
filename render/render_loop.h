// The body of a Screen's render thread: the endless frame cycle, and the
// render workers it owns for as long as it runs.
#pragma once

#include "runtime/thread_notifier.h"
#include "screen/screen.h"

#include <functional>

namespace zelvor {

// Makes its drawing threads (itself and one worker fewer than the Screen's
// number of drawing threads), then calls ready with null, or with what kept
// them from being made and returns. Then repeats until interrupted: under
// the scene lock, when anything is dirty, it and the workers draw and
// present every dirty band; then the frame callbacks run; then it sleeps
// 1 ms. A frame in progress always completes before the interrupt is seen,
// and what the last callbacks changed is drawn before it returns. Failures
// inside a frame are kept in the Screen's failure log; the cycle goes on.
void renderLoop(Screen::Core& screen, ThreadNotifier& notifier, const std::function<void(std::exception_ptr)>& ready);

}  // namespace zelvor
