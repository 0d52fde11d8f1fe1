// Kernel, multimedia-timer and C run-time services, as zelvor relies on them.
//
// Handles are entries of the layer's handle table: closing one twice, or
// passing a value the layer never made, fails with ERROR_INVALID_HANDLE and
// never touches freed memory. Every function may be called from any thread;
// the last-error code is kept per thread.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// Calling-convention marks, as windows.h has them, for the program's own
// declarations (WinMain, window procedures). Guarded, since a file may also
// see another definition; the layer's own declarations do without them, so
// that whatever a client makes of them cannot change how it calls the layer.
#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef __stdcall
#define __stdcall
#endif

// Macros, as windows.h has them: code written for Windows may define them
// itself before it includes us, and a constant of the same name would not
// survive that.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// The whole layer is the API a program written for Windows calls: every
// declaration here is exported from libzelvor. It lives in a namespace of
// ours, so that a program's own function of the same name (a Sleep of its
// own, as code ported from Windows often has) neither clashes with it nor
// replaces the library's calls; platform/win32.h makes it visible inside
// namespace zelvor, and code outside names it once with
// `using namespace zelvor::win32;`.
#pragma GCC visibility push(default)

namespace zelvor::win32 {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using LONGLONG = std::int64_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using HANDLE = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
using LPCSTR = const char*;
using WCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using MMRESULT = UINT;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// A recursive mutex: the holder may enter again (the Screen's frame lock is
// re-entered by frame callbacks that create sprites). A thread that finds it
// taken tries again up to spinCount times before it sleeps (never on a single
// processor).
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  DWORD spinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_BAD_FILE_TYPE = 222;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;

inline constexpr UINT TIMERR_NOERROR = 0;
inline constexpr UINT TIMERR_NOCANDO = 97;

// Last-error code of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD code);

BOOL CloseHandle(HANDLE handle);

// Events. Waiting threads sleep; setting an event wakes only the threads that
// wait on it. Timed waits run on the monotonic clock.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// The C run-time's thread start: the handle is waitable (signalled once the
// thread has ended) and keeps the exit code; 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                              unsigned initFlags, unsigned* threadId);
inline constexpr DWORD STILL_ACTIVE = 259;
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
void Sleep(DWORD milliseconds);

// The calling thread's pseudo-handle, as on Windows: it names whichever
// thread uses it and needs no closing.
inline HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }
// The calling process's pseudo-handle, as on Windows.
inline HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }
// The processors the process may run on and those the system has (bit n:
// the processor numbered n). Linux keeps an affinity per thread: the
// process's mask is the calling thread's, which a new thread inherits from
// the one that created it. Only the current process's pseudo-handle is
// accepted (ERROR_INVALID_HANDLE otherwise).
BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask);
// Restricts a thread to the processors of mask (bit n: the processor
// numbered n) and returns its previous mask, 0 on failure. Only the calling
// thread's pseudo-handle is accepted (ERROR_INVALID_HANDLE otherwise); a mask
// with no processor this process may use fails with ERROR_INVALID_PARAMETER.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);

// One pass of a spin-wait loop: tells the processor that the loop only
// polls, so that it saves power and yields to the other hardware thread of
// its core instead of filling its pipeline with speculative loads (on x86 it
// also spares the memory-order flush when the watched word changes). Other
// processors just go round again.
inline void YieldProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// dwNumberOfProcessors counts the processors this process may run on.
void GetSystemInfo(LPSYSTEM_INFO info);

// Files: read-only access to existing files.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// The multimedia clock: milliseconds, unsigned 32-bit, wrapping at 2^32.
DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

}  // namespace zelvor::win32

#pragma GCC visibility pop
