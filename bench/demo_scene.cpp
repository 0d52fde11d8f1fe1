#include "bench/demo_scene.h"

#include "app/scene_sprites.h"

#include <exception>
#include <filesystem>
#include <thread>

namespace zelvor::bench {

std::vector<Flake> buildDemoScene(Screen& screen) {
  // The loader reads the pictures by the names the demonstration uses,
  // relative to the folder it runs in.
  std::filesystem::path const previous = std::filesystem::current_path();
  std::filesystem::current_path(ZELVOR_PICTURES_DIR);
  std::vector<Flake> flakes;
  std::exception_ptr failure;
  std::thread([&] {
    try {
      flakes = buildSceneSprites(screen);
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  std::filesystem::current_path(previous);
  if (failure) std::rethrow_exception(failure);
  return flakes;
}

}  // namespace zelvor::bench
