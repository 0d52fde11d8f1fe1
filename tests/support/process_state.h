// What a test can see of its own process: the open descriptors (handles on
// Windows), the threads, the peak memory. On Linux from /proc and getrusage,
// on Windows from the system's own calls. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>

namespace zelvor::testing {

// Does on the calling thread what GoogleTest and the C++ run-time do on a
// thread's first use of them, so that handle, thread and last-error checks
// made after it see only what the code under test does. On Windows the first
// SCOPED_TRACE starts a watcher thread that holds a handle, and the first
// throw sets the last error.
void warmUpThreadState();

// The process's open descriptors or handles, less any used to list them.
std::set<std::intptr_t> openHandles();

// The handles open now that were not in `before`: what a check for leaks
// looks at, since the run-time and GoogleTest may close handles of their own
// meanwhile (on Windows they do, on a thread's first use).
std::set<std::intptr_t> handlesOpenedSince(const std::set<std::intptr_t>& before);

// The calling thread's system-wide id, as threadListed takes it.
std::uint64_t currentThreadId();

// The threads of this process as the system lists them.
int threadCount();
bool threadListed(std::uint64_t thread);

// Waits until the thread has left the system's list: a thread that join has
// returned for may still be listed for a moment.
bool waitUntilThreadGone(std::uint64_t thread, std::chrono::seconds limit = std::chrono::seconds(10));

// Waits until the process has the given number of threads, for the same
// reason.
bool waitForThreadCount(int expected, std::chrono::seconds limit = std::chrono::seconds(10));

// The largest resident memory the process has had, in KiB.
long peakMemoryKiB();

}  // namespace zelvor::testing
