// DIB sections in MIT-SHM segments (see x11_section.h), GdiFlush's wait for
// the server and the markers' request on the X11 backend. Puts and markers
// run on the drawing threads; creation, GdiFlush and destruction on whichever
// thread calls them.
#include "platform/x11_section.h"

#include "platform/window_system.h"
#include "platform/x11_dib_image.h"
#include "platform/x11_shm.h"

#include <sys/shm.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace zelvor::platform {
namespace {

// Every live section, for GdiFlush and the markers. Taken before a
// presentation mutex, never while one is held.
struct LiveSections {
  std::mutex mutex;
  std::vector<X11SharedSection*> sections;
};

LiveSections& liveSections() {
  static LiveSections instance;
  return instance;
}

template <class Action>
void forEachLiveSection(Action action) {
  auto& live = liveSections();
  const std::lock_guard lock(live.mutex);
  for (X11SharedSection* const section : live.sections) {
    const std::lock_guard present(section->connections().presentMutex);
    action(*section);
  }
}

}  // namespace

std::unique_ptr<X11SharedSection> X11SharedSection::create(std::shared_ptr<X11Connections> connections,
                                                           std::size_t bytes) {
  std::unique_ptr<X11SharedSection> section;
  {
    const std::lock_guard lock(connections->presentMutex);
    Display* const display = connections->present;
    const XShmSegmentInfo info = attachSharedSegment(display, bytes);
    if (info.shmaddr == nullptr) return nullptr;
    const Pixmap marker = XCreatePixmap(display, connections->root, 1, 1, static_cast<unsigned>(connections->depth));
    const GC markerGc = XCreateGC(display, marker, 0, nullptr);
    section.reset(new X11SharedSection(connections, info, marker, markerGc));
  }
  auto& live = liveSections();
  const std::lock_guard lock(live.mutex);
  live.sections.push_back(section.get());
  return section;
}

X11SharedSection::X11SharedSection(std::shared_ptr<X11Connections> connections, XShmSegmentInfo info, Pixmap marker,
                                   GC markerGc)
    : SectionMemory(reinterpret_cast<std::byte*>(info.shmaddr)),
      connections_(std::move(connections)),
      info_(info),
      marker_(marker),
      markerGc_(markerGc),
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
    waitUntilRead();
    XFreeGC(x11.present, markerGc_);
    XFreePixmap(x11.present, marker_);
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
               static_cast<unsigned>(copy.width), static_cast<unsigned>(copy.rows), False);
  putsUnread_ = true;
  markerLast_ = false;
  // As the ring's puts: the request reaches the server within the flush
  // delay, and the worker never waits for a round trip here.
  x11.flushSoon();
  return copy.rows;
}

void X11SharedSection::sendMarker() {
  if (!putsUnread_ || markerLast_) return;
  X11Connections& x11 = *connections_;
  XImage image = describeDibRows(x11, bits(), 1, 1, 4);
  image.obdata = reinterpret_cast<char*>(&info_);
  XShmPutImage(x11.present, marker_, markerGc_, &image, 0, 0, 0, 0, 1, 1, True);
  markerLast_ = true;
  ++markersInFlight_;
  x11.flushSoon();
}

bool X11SharedSection::collectCompletions() {
  XShmCompletionEvent event;
  while (markersInFlight_ > 0 && takeShmCompletion(connections_->present, completionType_, info_.shmseg, event)) {
    --markersInFlight_;
  }
  // Events come in request order: with none left in flight, the last
  // marker's has arrived.
  if (markerLast_ && markersInFlight_ == 0) putsUnread_ = false;
  return !putsUnread_;
}

void X11SharedSection::waitUntilRead() {
  if (collectCompletions()) return;
  XSync(connections_->present, False);
  // Every marker's event is queued by now (a rejected marker sends none).
  collectCompletions();
  markersInFlight_ = 0;
  putsUnread_ = false;
}

void waitForSectionReads() {
  forEachLiveSection([](X11SharedSection& section) { section.waitUntilRead(); });
}

void requestBlitConfirmation() {
  forEachLiveSection([](X11SharedSection& section) { section.sendMarker(); });
}

}  // namespace zelvor::platform
