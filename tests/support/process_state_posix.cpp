/*
 * Reads the process's own state from /proc/self and getrusage, so a test can take snapshots of
 * open descriptors, live threads and peak memory. Each call reads afresh and keeps nothing between
 * calls.
 */
#include "tests/support/process_state.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

namespace zelvor::testing {

std::set<std::intptr_t> openHandles() {
  std::set<std::intptr_t> descriptors;
  DIR* const folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return descriptors;
  while (const dirent* entry = ::readdir(folder)) {
    // Skips "." and ".."; every other entry name is a descriptor number in decimal.
    if (entry->d_name[0] != '.') descriptors.insert(std::atoi(entry->d_name));
  }
  // The open directory stream holds a descriptor of its own while listing, so that descriptor is
  // dropped from the result.
  descriptors.erase(::dirfd(folder));
  ::closedir(folder);
  return descriptors;
}

std::uint64_t currentThreadId() { return static_cast<std::uint64_t>(::gettid()); }

int threadCount() {
  auto const tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<int>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

bool threadListed(std::uint64_t thread) {
  return std::filesystem::exists(std::filesystem::path("/proc/self/task") / std::to_string(thread));
}

long peakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kilobytes, so it is returned unscaled.
  return usage.ru_maxrss;
}

}  // namespace zelvor::testing
