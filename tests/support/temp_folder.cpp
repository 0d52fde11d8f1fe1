/*
 * Makes a new, uniquely named folder under the system's temporary folder and deletes it with its
 * contents on destruction. While it lives, it hands out paths inside the folder and writes byte
 * files into it.
 */
#include "tests/support/temp_folder.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace zelvor::testing {

// create_directory reports whether it made the folder, so a name that another
// process took meanwhile is never shared.
TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 names(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The names are "zelvor-test-" plus a random number below 1000000000. Another attempt follows
    // only when create_directory reports that the folder already existed.
    auto candidate = std::filesystem::temp_directory_path() / ("zelvor-test-" + std::to_string(names() % 1000000000));
    if (std::filesystem::create_directory(candidate)) {
      folder = std::move(candidate);
      return;
    }
  }
  // Reached only after 100 names in a row were already taken.
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing, even when the folder is already
  // gone.
  std::filesystem::remove_all(folder, ignored);
}

std::string TempFolder::path(const std::string& name) const { return (folder / name).string(); }

std::string TempFolder::write(const std::string& name, std::span<const std::uint8_t> bytes) const {
  std::string const file = path(name);
  // trunc replaces any earlier file of the same name.
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check after the write catches both a file that failed to open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + file);
  return file;
}

}  // namespace zelvor::testing
