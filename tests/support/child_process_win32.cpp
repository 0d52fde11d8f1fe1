// Child processes on Windows: CreateProcessW with inherited file handles for
// the standard streams, TerminateProcess, and the process's exit code.
#include "tests/support/child_process.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

namespace zelvor::testing {

namespace {

std::wstring wide(const std::string& text) {
  // Empty text returns at once, because MultiByteToWideChar treats a zero-length input as an
  // error.
  if (text.empty()) return {};
  // The first call only measures the UTF-16 length, which sizes the buffer the second call fills.
  int const length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

// The quoting rules of CommandLineToArgvW and the C run-time's own parser.
std::wstring commandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += L' ';
    // Every argument is quoted, so spaces and empty arguments survive.
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t const c : wide(argument)) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes stay literal except before a quote, where they are doubled and one more
      // escapes the quote: a, backslash, quote, b is written as a, three backslashes, quote, b.
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    // Trailing backslashes are doubled so that the closing quote still ends the argument.
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

// The environment block: the test's own, with the changes added or replacing
// entries of the same name.
std::wstring environmentBlock(const std::vector<std::string>& changes) {
  std::wstring block;
  wchar_t* const current = GetEnvironmentStringsW();
  for (const wchar_t* entry = current; *entry; entry += wcslen(entry) + 1) {
    std::wstring const text = entry;
    // The search for '=' starts at 1, so an entry whose name begins with '=' keeps that character
    // as part of its name.
    std::wstring const name = text.substr(0, text.find(L'=', 1) + 1);
    bool replaced = false;
    for (const std::string& change : changes) replaced = replaced || wide(change).rfind(name, 0) == 0;
    if (!replaced) block += text + L'\0';
  }
  FreeEnvironmentStringsW(current);
  for (const std::string& change : changes) block += wide(change) + L'\0';
  // One more null ends the block, which must close with two nulls in a row.
  return block + L'\0';
}

// A file handle the child inherits; the null device when no file is named.
HANDLE inheritableFile(const std::filesystem::path& file, bool forWriting) {
  // The inheritable flag is set, so the child receives these handles because CreateProcessW is
  // told to pass handles on.
  SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
  std::wstring const name = file.empty() ? L"NUL" : file.wstring();
  return CreateFileW(name.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &security, forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

struct ChildProcess::Process {
  PROCESS_INFORMATION information{};
};

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const ChildOptions& options)
    : process(std::make_unique<Process>()) {
  // Standard input is always the null device, opened for reading.
  HANDLE const input = inheritableFile({}, false);
  HANDLE const output = inheritableFile(options.outputFile, true);
  HANDLE const errors = inheritableFile(options.errorFile, true);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  std::wstring line = commandLine(arguments);
  std::wstring environment = environmentBlock(options.environment);
  std::wstring const folder = std::filesystem::absolute(options.workingDirectory).wstring();
  // With a null application name, the first quoted token of the command line names the program;
  // the line is passed through data() because CreateProcessW needs it writable.
  BOOL const started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                      environment.data(), folder.c_str(), &startup, &process->information);
  // The error is read at once, before the CloseHandle calls below can change it.
  DWORD const error = GetLastError();
  // The parent's copies are closed whether or not the start worked, since the child holds its own
  // inherited copies.
  for (HANDLE handle : {input, output, errors}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!started) throw std::runtime_error("cannot start " + arguments.at(0) + " (error " + std::to_string(error) + ")");
  // The thread handle is not used; the process handle stays open until the destructor, for waits
  // and the exit code.
  CloseHandle(process->information.hThread);
}

ChildProcess::~ChildProcess() {
  if (!status) {
    // A forced end uses exit code 1, and the wait makes sure the process is gone before its handle
    // is closed.
    TerminateProcess(process->information.hProcess, 1);
    WaitForSingleObject(process->information.hProcess, INFINITE);
  }
  CloseHandle(process->information.hProcess);
}

std::uint64_t ChildProcess::id() const { return process->information.dwProcessId; }

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  if (status) return status;
  // The limit in milliseconds becomes the wait's time-out; any result other than a signalled
  // process, including a time-out, returns nothing.
  if (WaitForSingleObject(process->information.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process->information.hProcess, &code);
  status = static_cast<int>(code);
  return status;
}

void ChildProcess::terminate() {
  if (status) return;
  TerminateProcess(process->information.hProcess, 1);
  // INFINITE passed as milliseconds casts back to INFINITE, so this waits with no limit.
  waitForExit(std::chrono::milliseconds(INFINITE));
}

}  // namespace zelvor::testing
