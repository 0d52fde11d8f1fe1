// DIB sections in MIT-SHM segments (see x11_section.h), and GdiFlush's wait
// for the server on the X11 backend. Puts run on the render workers; creation,
// GdiFlush and destruction on whichever thread calls them.
#include "platform/x11_section.h"

#include "platform/x11_dib_image.h"
#include "platform/x11_shm.h"

#include <sys/shm.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace zelvor::platform {
namespace {

// Every live section, for GdiFlush. Taken before a presentation mutex,
// never while one is held.
struct LiveSections {
  std::mutex mutex;
  std::vector<X11SharedSection*> sections;
};

LiveSections& liveSections() {
  static LiveSections instance;
  return instance;
}

// Under the presentation mutex: returns once the server has read every put
// of the section, with a round trip only when some confirmation has not
// arrived yet.
void waitUntilRead(X11Connections& x11, X11SharedSection& section) {
  if (section.collectCompletions()) return;
  XSync(x11.present, False);
  section.collectCompletions();
  section.markAllRead();
}

}  // namespace

std::unique_ptr<X11SharedSection> X11SharedSection::create(std::shared_ptr<X11Connections> connections,
                                                           std::size_t bytes) {
  XShmSegmentInfo info{};
  {
    const std::lock_guard lock(connections->presentMutex);
    info = attachSharedSegment(connections->present, bytes);
  }
  if (info.shmaddr == nullptr) return nullptr;
  std::unique_ptr<X11SharedSection> section(new X11SharedSection(std::move(connections), info));
  auto& live = liveSections();
  const std::lock_guard lock(live.mutex);
  live.sections.push_back(section.get());
  return section;
}

X11SharedSection::X11SharedSection(std::shared_ptr<X11Connections> connections, XShmSegmentInfo info)
    : SectionMemory(reinterpret_cast<std::byte*>(info.shmaddr)),
      connections_(std::move(connections)),
      info_(info),
      completionType_(XShmGetEventBase(connections_->present) + ShmCompletion) {}

X11SharedSection::~X11SharedSection() {
  {
    auto& live = liveSections();
    const std::lock_guard lock(live.mutex);
    std::erase(live.sections, this);
  }
  X11Connections& x11 = *connections_;
  {
    const std::lock_guard lock(x11.presentMutex);
    waitUntilRead(x11, *this);
    XShmDetach(x11.present, &info_);
    // Once the server has detached, ours is the last attachment, and the
    // segment (marked for removal) goes with it.
    XSync(x11.present, False);
  }
  shmdt(info_.shmaddr);
}

int X11SharedSection::put(::Window window, GC gc, const DibCopy& copy) {
  X11Connections& x11 = *connections_;
  // The image starts at the first row put, so the request's 16-bit source
  // coordinates never meet a row beyond 65535 of a tall section.
  std::byte* const first = bits() + static_cast<std::size_t>(copy.firstSourceRow) * copy.sourcePitch;
  XImage image = describeDibRows(x11, first, copy.bitmapWidth, copy.rows, static_cast<int>(copy.sourcePitch));
  image.obdata = reinterpret_cast<char*>(&info_);
  XShmPutImage(x11.present, window, gc, &image, copy.sourceX, 0, copy.destX, copy.destY,
               static_cast<unsigned>(copy.width), static_cast<unsigned>(copy.rows), True);
  ++unconfirmedPuts_;
  // As the ring's puts: the request reaches the server within the flush
  // delay, and the worker never waits for a round trip here.
  x11.flushSoon();
  return copy.rows;
}

bool X11SharedSection::collectCompletions() {
  XShmCompletionEvent event;
  while (unconfirmedPuts_ > 0 && takeShmCompletion(connections_->present, completionType_, info_.shmseg, event)) {
    --unconfirmedPuts_;
  }
  return unconfirmedPuts_ == 0;
}

void X11SharedSection::markAllRead() {
  // A put the server rejected sends no event; any late one is dropped here.
  XShmCompletionEvent event;
  while (takeShmCompletion(connections_->present, completionType_, info_.shmseg, event)) {
  }
  unconfirmedPuts_ = 0;
}

void waitForSectionReads() {
  auto& live = liveSections();
  const std::lock_guard lock(live.mutex);
  for (X11SharedSection* const section : live.sections) {
    X11Connections& x11 = section->connections();
    const std::lock_guard present(x11.presentMutex);
    waitUntilRead(x11, *section);
  }
}

}  // namespace zelvor::platform
