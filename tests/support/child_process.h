// Programs that tests start: the demonstration, the picture generator, a
// virtual X server. Each child is stopped through its own process, never by
// name. Used from one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvor::testing {

struct ChildOptions {
  std::filesystem::path workingDirectory = ".";
  // "NAME=value" entries added to, or replacing, the test's environment.
  std::vector<std::string> environment;
  // Where the child's standard output and error go (nowhere when empty).
  std::filesystem::path outputFile;
  std::filesystem::path errorFile;
};

class ChildProcess {
 public:
  // Throws std::runtime_error when the process cannot be started; on POSIX a
  // program that cannot be executed ends with status 127.
  ChildProcess(const std::vector<std::string>& arguments, const ChildOptions& options);
  // Kills and reaps a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status (on POSIX 128 + the signal for a killed child) once the
  // child has ended within the limit; nothing while it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

  // Asks the child to end (SIGTERM; on Windows it is ended at once) and
  // reaps it.
  void terminate();

  // The process id.
  std::uint64_t id() const;

 private:
  struct Process;
  std::unique_ptr<Process> process;
  std::optional<int> status;
};

struct ProgramResult {
  int status = -1;  // -1: still running at the limit (then killed)
  std::string output;
  std::string errors;
};

// Runs a program to its end, collecting what it prints (line ends as "\n").
ProgramResult runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         std::chrono::milliseconds limit);

std::string readFile(const std::filesystem::path& file);

}  // namespace zelvor::testing
