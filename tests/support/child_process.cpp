// What starting a child looks like the same on every system.
#include "tests/support/child_process.h"

#include "tests/support/temp_folder.h"

#include <fstream>
#include <sstream>

namespace zelvor::testing {

std::string readFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

namespace {

// Printed text with the line ends C and C++ write: Windows' run-time turns
// each into CR LF on a text stream.
std::string textOf(std::string printed) {
  std::erase(printed, '\r');
  return printed;
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         std::chrono::milliseconds limit) {
  TempFolder const scratch;
  ChildOptions options;
  options.environment = environment;
  options.outputFile = scratch.root() / "output";
  options.errorFile = scratch.root() / "errors";
  ProgramResult result;
  {
    ChildProcess child(arguments, options);
    result.status = child.waitForExit(limit).value_or(-1);
  }
  result.output = textOf(readFile(options.outputFile));
  result.errors = textOf(readFile(options.errorFile));
  return result;
}

}  // namespace zelvor::testing
