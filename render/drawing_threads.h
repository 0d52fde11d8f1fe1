// The threads that draw a Screen's frames: the thread that runs the frame
// (drawing thread 0: the render thread, or a client's thread drawing a frame
// on demand) and its workers, the processors they keep to, the frame job
// they share (frame_job.h) and what each needs of its own (a band image
// where the Screen does not draw in place).
//
// Starting the workers is construction; the destructor interrupts every
// worker before joining any, so that they wind down together. Made, used
// and destroyed by one thread at a time, under the Screen's scene lock when
// drawing.
#pragma once

#include "image/image.h"
#include "platform/win32.h"
#include "render/frame_job.h"
#include "runtime/thread.h"
#include "screen/screen.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zelvor {

class FailureLog;

class DrawingThreads {
 public:
  // processors: those the drawing threads may keep to. pinCaller: whether
  // the thread that runs the frames keeps to one too (the render thread
  // does; a client's own thread is left where it is). Throws what keeps a
  // drawing thread's band image or events from being made; a worker whose
  // thread cannot be made is left out, and the others draw its share.
  DrawingThreads(Screen::Core& core, DWORD_PTR processors, bool pinCaller);
  ~DrawingThreads();
  DrawingThreads(const DrawingThreads&) = delete;
  DrawingThreads& operator=(const DrawingThreads&) = delete;

  // Draws and presents every dirty band with every drawing thread, and ends
  // the frame (the drawer is clean afterwards, whatever failed). A band that
  // cannot be drawn is recorded in `failures`, and the frame goes on. Called
  // under the scene lock; returns once no worker reads the frame any more.
  void drawFrame(FailureLog& failures);

  std::uint32_t getCount() const { return job.getDrawingThreads(); }

 private:
  struct Own;

  void startWorker(std::uint32_t k);
  void workerLoop(std::uint32_t k, ThreadNotifier& notifier);
  template <class Next>
  void drawShare(std::uint32_t k, Next&& next) noexcept;

  Screen::Core& core;
  DWORD_PTR const processors;
  bool const pin;
  FrameJob job;
  // One per drawing thread, each its own.
  std::vector<std::unique_ptr<Own>> own;
  // Published to the workers by the frame's opening.
  FailureLog* failures = nullptr;
  std::vector<std::shared_ptr<Thread>> workers;
};

}  // namespace zelvor
