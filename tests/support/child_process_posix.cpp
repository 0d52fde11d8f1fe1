// Child processes on POSIX: fork and execve, waitpid, signals.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <stdexcept>
#include <thread>

// The current process environment is the base that mergedEnvironment copies from.
extern char** environ;

namespace zelvor::testing {
namespace {

using namespace std::chrono_literals;

// A normal end gives its exit status and a killed child gives 128 plus the signal: SIGKILL (9)
// gives 137 and SIGTERM (15) gives 143; any other wait status gives -1.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    std::string const text = *entry;
    // The name keeps its '=', so a change for PATHEXT= cannot replace PATH= and the reverse.
    std::string const name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& change : changes) replaced = replaced || change.rfind(name, 0) == 0;
    if (!replaced) merged.push_back(text);
  }
  // The changes go last, after every inherited entry they did not replace.
  merged.insert(merged.end(), changes.begin(), changes.end());
  return merged;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  // execve needs a null pointer at the end of both argv and envp.
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

struct ChildProcess::Process {
  pid_t pid;
};

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const ChildOptions& options) {
  // Everything the child needs is prepared before fork: between fork and
  // exec it calls only async-signal-safe functions.
  std::vector<std::string> argumentTexts = arguments;
  std::vector<char*> const argv = pointersTo(argumentTexts);
  std::vector<std::string> environmentTexts = mergedEnvironment(options.environment);
  std::vector<char*> const envp = pointersTo(environmentTexts);
  std::string const folder = options.workingDirectory.string();
  std::string const output = options.outputFile.empty() ? "/dev/null" : options.outputFile.string();
  std::string const errors = options.errorFile.empty() ? "/dev/null" : options.errorFile.string();

  pid_t const pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    int const input = open("/dev/null", O_RDONLY);
    int const out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int const err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 126 tells a failed redirection or working directory apart from 127, a program that
    // execve could not run.
    if (input < 0 || out < 0 || err < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    // argv[0] is used as the path exactly as given, since execve does not search PATH.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  process = std::make_unique<Process>(Process{pid});
}

ChildProcess::~ChildProcess() {
  if (!status) {
    // Only a child that was never reaped is killed; waitpid then collects it, so no zombie is
    // left.
    kill(process->pid, SIGKILL);
    int waitStatus = 0;
    waitpid(process->pid, &waitStatus, 0);
  }
}

std::uint64_t ChildProcess::id() const { return static_cast<std::uint64_t>(process->pid); }

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  pid_t const pid = process->pid;
  auto const deadline = std::chrono::steady_clock::now() + limit;
  while (!status) {
    int waitStatus = 0;
    // WNOHANG polls without blocking; even with a zero limit the child is checked once before the
    // loop gives up.
    pid_t const ended = waitpid(pid, &waitStatus, WNOHANG);
    if (ended == pid) {
      status = statusOf(waitStatus);
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(5ms);
    }
  }
  return status;
}

void ChildProcess::terminate() {
  if (status) return;
  pid_t const pid = process->pid;
  kill(pid, SIGTERM);
  // SIGTERM gets ten seconds; a child still running after that is killed and reaped with no limit.
  if (!waitForExit(10s)) {
    kill(pid, SIGKILL);
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    status = statusOf(waitStatus);
  }
}

}  // namespace zelvor::testing
