// Construction, animation and orderly destruction of the demonstration
// scene; see scene.h for the threads.
#include "app/scene.h"

#include "app/demo_options.h"
#include "app/scene_sprites.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// The scene places its flakes at random below the width and the height: an
// area without pixels either way has nowhere to put them.
void requirePixels(std::int32_t width, std::int32_t height) {
  if (width > 0 && height > 0) return;
  throw std::runtime_error("the window's client area is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels");
}

}  // namespace

Scene::Scene(HWND window) : window(window), dc(window) {
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  std::int32_t const width = client.right - client.left;
  std::int32_t const height = client.bottom - client.top;
  requirePixels(width, height);
  screen = std::make_shared<zelvor::Screen>(dc.get(), width, height, demoScreenOptions());
  flakes = buildSceneSprites(*screen);
  // The callback does not own the scene: the destructor stops the render
  // thread, the only caller, before the scene goes.
  screen->addFrameCallback([this](zelvor::Screen& frameScreen) { return update(frameScreen); });
  screen->start();
}

Scene::~Scene() {
  // Nothing here throws: a render thread that cannot be stopped ends the
  // process (Thread::stop) before anything it uses goes.
  screen->stop();
  // The last reference: the Screen goes with its manager, drawer and sprites.
  screen.reset();
  dc.release();
}

void Scene::paint() { screen->invalidateAll(); }

bool Scene::update(zelvor::Screen& frameScreen) {
  followCursor(frameScreen, window);
  std::int32_t const width = frameScreen.getWidth();
  std::int32_t const height = frameScreen.getHeight();
  for (Flake& flake : flakes) moveFlake(flake, width, height);
  recordFrame();
  return false;
}
