// A new empty folder under the system's temporary folder, removed with
// everything in it when the object goes. Used by one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace zelvor::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& root() const { return folder; }
  // A path inside the folder, as the narrow string the loaders take.
  std::string path(const std::string& name) const;
  // Writes the bytes to a file of the folder and returns its path.
  std::string write(const std::string& name, std::span<const std::uint8_t> bytes) const;

 private:
  std::filesystem::path folder;
};

}  // namespace zelvor::testing
