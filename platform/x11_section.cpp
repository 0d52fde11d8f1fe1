// DIB sections in MIT-SHM segments (see x11_section.h), GdiFlush's wait for
// the server and the markers' request on the X11 backend. Puts and markers
// run on the drawing threads; creation, GdiFlush and destruction on whichever
// thread calls them.
#include "platform/x11_section.h"

#include "platform/window_system.h"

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
    auto segment = SharedSegment::attach(*connections, bytes);
    if (!segment) return nullptr;
    Display* const display = connections->present;
    const Pixmap marker = XCreatePixmap(display, connections->root, 1, 1, static_cast<unsigned>(connections->depth));
    const GC markerGc = XCreateGC(display, marker, 0, nullptr);
    section.reset(new X11SharedSection(connections, std::move(segment), marker, markerGc));
  }
  auto& live = liveSections();
  const std::lock_guard lock(live.mutex);
  live.sections.push_back(section.get());
  return section;
}

X11SharedSection::X11SharedSection(std::shared_ptr<X11Connections> connections, std::unique_ptr<SharedSegment> segment,
                                   Pixmap marker, GC markerGc)
    : SectionMemory(segment->bytes()),
      connections_(std::move(connections)),
      segment_(std::move(segment)),
      marker_(marker),
      markerGc_(markerGc) {}

X11SharedSection::~X11SharedSection() {
  {
    auto& live = liveSections();
    const std::lock_guard lock(live.mutex);
    std::erase(live.sections, this);
  }
  X11Connections& x11 = *connections_;
  const std::lock_guard lock(x11.presentMutex);
  // The marker's requests come after every put, so the segment's detach
  // still waits for all of them.
  XFreeGC(x11.present, markerGc_);
  XFreePixmap(x11.present, marker_);
  segment_.reset();
}

int X11SharedSection::put(::Window window, GC gc, const DibCopy& copy) {
  // The image starts at the first row put, so the request's 16-bit source
  // coordinates never meet a row beyond 65535 of a tall section.
  const std::byte* const first = bits() + static_cast<std::size_t>(copy.firstSourceRow) * copy.sourcePitch;
  segment_->put(window, gc, first, copy.bitmapWidth, static_cast<int>(copy.sourcePitch), copy.sourceX, copy.destX,
                copy.destY, copy.width, copy.rows, false);
  putsUnread_ = true;
  markerLast_ = false;
  return copy.rows;
}

void X11SharedSection::sendMarker() {
  if (!putsUnread_ || markerLast_) return;
  segment_->put(marker_, markerGc_, bits(), 1, 4, 0, 0, 0, 1, 1, true);
  markerLast_ = true;
  ++markersInFlight_;
}

void X11SharedSection::markerRead() {
  if (markersInFlight_ > 0) --markersInFlight_;
  // Events come in request order: with none left in flight, the last
  // marker's has arrived.
  if (markerLast_ && markersInFlight_ == 0) putsUnread_ = false;
}

void X11SharedSection::waitUntilRead() {
  const auto read = [this](std::size_t) { markerRead(); };
  segment_->collect(read);
  if (!putsUnread_) return;
  // Every put is processed once the round trip is over, a rejected one (or
  // marker, which sends no event) included.
  segment_->syncAndCollect(read);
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
