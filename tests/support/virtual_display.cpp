/*
 * Starts Xvfb as a child process with posix_spawnp and learns its display number through a pipe.
 * The server is stopped with SIGTERM and reaped with waitpid, either by stop() or by the
 * destructor. xvfbInstalled() separately searches PATH for the program.
 */
#include "tests/support/virtual_display.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace zelvor::testing {

VirtualDisplay::VirtualDisplay(std::string screen, std::vector<std::string> launcher, std::vector<std::string> extra) {
  int fds[2];
  // When the pipe fails, pid_ stays -1 and name_ stays empty, so stop() does nothing.
  if (pipe(fds) != 0) return;
  std::vector<std::string> words = std::move(launcher);
  for (const char* word : {"Xvfb", "-displayfd"}) words.emplace_back(word);
  // The write end is passed to Xvfb by number for -displayfd; the spawned child inherits it
  // because nothing closes it.
  words.push_back(std::to_string(fds[1]));
  for (const char* word : {"-screen", "0"}) words.emplace_back(word);
  words.push_back(std::move(screen));
  // No reset when the last client goes: a test that closes its last window
  // and opens the next one at once would otherwise meet a server that is
  // resetting and refuses it.
  for (const char* word : {"-nolisten", "tcp", "-noreset"}) words.emplace_back(word);
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> arguments;
  // The pointers point into words, which must stay alive until posix_spawnp has run.
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child closes its copy of the read end.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
  // On a failed spawn, pid_ -1 stops the reading loop at once and makes stop() a no-op.
  if (posix_spawnp(&pid_, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the write end, so read() sees end of file if Xvfb exits without writing.
  close(fds[1]);

  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  char c = 0;
  while (pid_ > 0 && poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // For example, "3\n" gives ":3".
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { stop(); }

void VirtualDisplay::stop() {
  // Setting pid_ to -1 below makes a second stop(), such as the destructor's after an explicit
  // one, do nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waiting reaps the child, so no zombie process is left behind.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool xvfbInstalled() {
  const char* const path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin only.
  std::string directories = path != nullptr ? path : "/usr/bin";
  std::size_t start = 0;
  while (start <= directories.size()) {
    // A directory runs to the next ':' or to the end of the string. With "/a:/b", "/a" is checked
    // and then "/b"; start then becomes size + 1 and the loop ends.
    const std::size_t end = std::min(directories.find(':', start), directories.size());
    if (std::filesystem::exists(std::filesystem::path(directories.substr(start, end - start)) / "Xvfb")) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace zelvor::testing
