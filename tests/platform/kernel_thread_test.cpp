// Threads started through _beginthreadex (their handles, exit codes and
// early-closed handles), Sleep, pinning a thread to processors, and recursive
// critical sections with and without a spin before blocking.
#include "platform/handle_table.h"
#include "platform/posix_waitable.h"
#include "platform/win32.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

using namespace zelvor::win32;

namespace {

using Clock = std::chrono::steady_clock;

HANDLE startThread(unsigned (*routine)(void*), void* argument, unsigned* id = nullptr) {
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, routine, argument, 0, id));
}

unsigned __stdcall returnArgument(void* argument) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(argument));
}

TEST(BeginThread, HandleSignalsAtTheEndAndKeepsTheExitCode) {
  for (unsigned code : {0u, 42u, 0xFFFFFFFFu}) {
    unsigned id = 0;
    HANDLE const thread = startThread(returnArgument, reinterpret_cast<void*>(std::uintptr_t{code}), &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // Ended threads stay signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    EXPECT_EQ(GetExitCodeThread(thread, &exitCode), TRUE);
    EXPECT_EQ(exitCode, code);
    EXPECT_EQ(CloseHandle(thread), TRUE);
    EXPECT_EQ(GetExitCodeThread(thread, &exitCode), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

unsigned __stdcall waitForEvent(void* event) {
  return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE) == WAIT_OBJECT_0 ? 7 : 8;
}

TEST(BeginThread, StillActiveWhileRunning) {
  HANDLE const release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE const thread = startThread(waitForEvent, release);
  ASSERT_NE(thread, nullptr);
  DWORD exitCode = 0;
  EXPECT_EQ(GetExitCodeThread(thread, &exitCode), TRUE);
  EXPECT_EQ(exitCode, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);

  // Waiting for the thread and for another object at once.
  HANDLE const never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE const both[] = {never, thread};
  SetEvent(release);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(GetExitCodeThread(thread, &exitCode), TRUE);
  EXPECT_EQ(exitCode, 7u);
  CloseHandle(thread);
  CloseHandle(never);
  CloseHandle(release);
}

struct Handoff {
  HANDLE release;
  HANDLE finished;
};

unsigned __stdcall waitThenReport(void* raw) {
  auto* const handoff = static_cast<Handoff*>(raw);
  WaitForSingleObject(handoff->release, INFINITE);
  SetEvent(handoff->finished);
  return 0;
}

// The thread outlives its handle; it must still run to its end, and its
// resources go with it (the sanitizer builds check that nothing leaks).
TEST(BeginThread, HandleClosedBeforeTheThreadEnds) {
  Handoff handoff{CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE const thread = startThread(waitThenReport, &handoff);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(CloseHandle(thread), TRUE);
  SetEvent(handoff.release);
  EXPECT_EQ(WaitForSingleObject(handoff.finished, INFINITE), WAIT_OBJECT_0);
  CloseHandle(handoff.release);
  CloseHandle(handoff.finished);
}

TEST(BeginThread, ManyShortThreads) {
  std::vector<HANDLE> threads;
  for (std::uintptr_t i = 0; i < 64; ++i) threads.push_back(startThread(returnArgument, reinterpret_cast<void*>(i)));
  for (std::size_t i = 0; i < threads.size(); ++i) {
    ASSERT_NE(threads[i], nullptr);
    ASSERT_EQ(WaitForSingleObject(threads[i], INFINITE), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(threads[i], &exitCode);
    EXPECT_EQ(exitCode, i);
    CloseHandle(threads[i]);
  }
}

TEST(BeginThread, FailuresReturnNullWithTheLastError) {
  SetLastError(0);
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  zelvor::platform::setHandleLimit(0);
  SetLastError(0);
  EXPECT_EQ(startThread(returnArgument, nullptr), nullptr);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  zelvor::platform::setHandleLimit(zelvor::platform::defaultHandleLimit());

  HANDLE const event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD exitCode = 0;
  EXPECT_EQ(GetExitCodeThread(event, &exitCode), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

// The size of the stack the calling thread runs on, as the system reports it.
unsigned __stdcall recordStackSize(void* argument) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 1;
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  *static_cast<std::size_t*>(argument) = size;
  return 0;
}

std::size_t stackSizeOfAThreadAskingFor(std::size_t stack) {
  std::size_t size = 0;
  auto const thread = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, static_cast<unsigned>(stack), recordStackSize, &size, 0, nullptr));
  EXPECT_NE(thread, nullptr) << stack;
  if (thread == nullptr) return 0;
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_EQ(GetExitCodeThread(thread, &code), TRUE);
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  return size;
}

// The thread runs on a stack of at least the size asked for, raised to the
// system's minimum, and not on the default one (8 MiB here; a sanitizer may
// raise small stacks) that an ignored request would give.
TEST(BeginThread, RequestedStackSizeIsHonouredOrRoundedUp) {
  std::size_t const defaultSize = stackSizeOfAThreadAskingFor(0);
  ASSERT_GT(defaultSize, std::size_t{2} << 20) << "the default stack is too small to tell a request apart";
  for (std::size_t stack : {std::size_t{1}, std::size_t{65536}, std::size_t{1} << 20}) {
    std::size_t const size = stackSizeOfAThreadAskingFor(stack);
    EXPECT_GE(size, std::max(stack, std::size_t{PTHREAD_STACK_MIN})) << "asked for " << stack;
    EXPECT_LT(size, defaultSize) << "asked for " << stack;
  }
}

// Each processor in turn, on a thread of its own (so that the test's thread
// keeps its freedom): the thread runs where it was pinned, and the previous
// mask comes back.
TEST(ThreadAffinity, APinnedThreadRunsOnItsProcessorAndGetsItsPreviousMaskBack) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  DWORD_PTR const available = info.dwActiveProcessorMask;
  for (int processor = 0; processor < int(8 * sizeof(DWORD_PTR)); ++processor) {
    DWORD_PTR const mask = DWORD_PTR{1} << processor;
    if (!(available & mask)) continue;
    SCOPED_TRACE(processor);
    DWORD_PTR previous = 0, again = 0;
    int ranOn = -1;
    std::thread([&] {
      previous = SetThreadAffinityMask(GetCurrentThread(), mask);
      ranOn = sched_getcpu();
      again = SetThreadAffinityMask(GetCurrentThread(), available);
    }).join();
    EXPECT_EQ(previous, available);
    EXPECT_EQ(ranOn, processor);
    EXPECT_EQ(again, mask);
  }
}

// Linux keeps an affinity per thread: the process's mask is the asking
// thread's, and a new thread starts with its creator's.
TEST(ThreadAffinity, TheProcessMaskIsTheAskingThreadsAndNewThreadsInheritIt) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(process, info.dwActiveProcessorMask);
  EXPECT_EQ(system & process, process);
  DWORD_PTR const lowest = process & (~process + 1);
  DWORD_PTR pinned = 0, inherited = 0;
  std::thread([&] {
    SetThreadAffinityMask(GetCurrentThread(), lowest);
    GetProcessAffinityMask(GetCurrentProcess(), &pinned, &system);
    std::thread([&] { GetProcessAffinityMask(GetCurrentProcess(), &inherited, &system); }).join();
  }).join();
  EXPECT_EQ(pinned, lowest);
  EXPECT_EQ(inherited, lowest);

  SetLastError(0);
  EXPECT_FALSE(GetProcessAffinityMask(GetCurrentThread(), &process, &system));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetProcessAffinityMask(GetCurrentProcess(), nullptr, &system));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ThreadAffinity, RefusalsLeaveTheThreadAsItWas) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  DWORD_PTR const available = info.dwActiveProcessorMask;
  DWORD_PTR const highest = DWORD_PTR{1} << (8 * sizeof(DWORD_PTR) - 1);
  struct Case {
    const char* what;
    HANDLE thread;
    DWORD_PTR mask;
    DWORD error;
  };
  HANDLE const otherThread = startThread(returnArgument, nullptr);
  ASSERT_NE(otherThread, nullptr);
  std::vector<Case> cases{
      {"no processor", GetCurrentThread(), 0, ERROR_INVALID_PARAMETER},
      {"another thread's handle", otherThread, available, ERROR_INVALID_HANDLE},
      {"not a handle", nullptr, available, ERROR_INVALID_HANDLE},
  };
  // Unless the machine has a processor at the highest bit.
  if (DWORD_PTR const outOfReach = ~available & highest) {
    cases.push_back(
        {"only processors this process may not use", GetCurrentThread(), outOfReach, ERROR_INVALID_PARAMETER});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(SetThreadAffinityMask(c.thread, c.mask), DWORD_PTR{0});
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Still free to run anywhere it could before.
  EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), available), available);
  WaitForSingleObject(otherThread, INFINITE);
  CloseHandle(otherThread);
}

TEST(SleepCall, SleepsAtLeastTheTime) {
  for (DWORD milliseconds : {0u, 1u, 12u}) {
    auto const start = Clock::now();
    Sleep(milliseconds);
    auto const elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(milliseconds));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
  }
}

// Every rule of a critical section holds whatever its spin count: none, a
// few thousand tries, and so many that a contender never blocks at all.
class CriticalSectionTest : public testing::TestWithParam<DWORD> {
 protected:
  CriticalSectionTest() { InitializeCriticalSectionAndSpinCount(&section, GetParam()); }
  ~CriticalSectionTest() override { DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
};

TEST_P(CriticalSectionTest, HolderMayEnterAgainAndOthersWaitForTheLastLeave) {
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    EnterCriticalSection(&section);
    entered = true;
    LeaveCriticalSection(&section);
  });
  Sleep(20);
  EXPECT_FALSE(entered);
  LeaveCriticalSection(&section);
  Sleep(20);
  EXPECT_FALSE(entered) << "one leave released a lock entered twice";
  LeaveCriticalSection(&section);
  other.join();
  EXPECT_TRUE(entered);
}

TEST_P(CriticalSectionTest, MutualExclusion) {
  long counter = 0;  // deliberately not atomic: the lock is all that guards it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section);
        ++counter;
        LeaveCriticalSection(&section);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
}

// A contender that finds the section taken, spinning first or not, gets it
// once the holder leaves, and not before.
TEST_P(CriticalSectionTest, AContenderEntersOnceTheHolderLeaves) {
  EnterCriticalSection(&section);
  std::atomic<bool> started{false};
  std::atomic<bool> entered{false};
  std::thread other([&] {
    started = true;
    EnterCriticalSection(&section);
    entered = true;
    LeaveCriticalSection(&section);
  });
  while (!started) std::this_thread::yield();
  // Long enough that the contender surely tries while the section is taken.
  Sleep(50);
  EXPECT_FALSE(entered);
  LeaveCriticalSection(&section);
  other.join();
  EXPECT_TRUE(entered);
}

INSTANTIATE_TEST_SUITE_P(SpinCounts, CriticalSectionTest, testing::Values(0u, 4000u, 0xFFFFFFFFu));

}  // namespace
