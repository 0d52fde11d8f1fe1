#include "tests/support/process_state.h"

#include <windows.h>
// After windows.h, whose types they use.
#include <psapi.h>
#include <tlhelp32.h>

#include <functional>

namespace zelvor::testing {

namespace {

// Handle values are multiples of four from four on, and the handles a test
// process holds stay well below this bound.
constexpr std::intptr_t handleProbeLimit = 0x4000;

void forEachThreadOfProcess(const std::function<void(DWORD)>& visit) {
  HANDLE const snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  DWORD const process = GetCurrentProcessId();
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process) visit(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
}

}  // namespace

// Listing the system's handle table crashes Wine's server while other
// processes start, so each value is asked about instead.
std::set<std::intptr_t> openHandles() {
  std::set<std::intptr_t> handles;
  for (std::intptr_t value = 4; value < handleProbeLimit; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) handles.insert(value);
  }
  return handles;
}

std::uint64_t currentThreadId() { return GetCurrentThreadId(); }

int threadCount() {
  int count = 0;
  forEachThreadOfProcess([&](DWORD) { ++count; });
  return count;
}

bool threadListed(std::uint64_t thread) {
  bool listed = false;
  forEachThreadOfProcess([&](DWORD id) { listed = listed || id == thread; });
  return listed;
}

long peakMemoryKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace zelvor::testing
