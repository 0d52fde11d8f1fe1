// DIB sections that live in an MIT-SHM segment attached to the presentation
// connection, so that BitBlt hands the server the rows where the caller drew
// them, through the SharedSegment every MIT-SHM put goes through
// (x11_shm.h). Private to the x11_* files.
//
// Puts ask for no completion event: the server writing one event per band,
// and the client reading them, cost more than the puts themselves. Instead,
// once a drawing thread has put its last band (requestBlitConfirmation), a
// marker follows: a one-pixel put from the same segment into a pixmap of the
// section's own, which asks for the event. The server processes requests in
// order, so the marker's event says every put before it has been read.
// GdiFlush and the destructor wait until the server has read every put: at
// once when no put came after the last marker and its event has arrived,
// else with one XSync (after which every request is processed, a rejected
// one included).
#pragma once

#include "platform/dib_section.h"
#include "platform/gdi_blit.h"
#include "platform/x11_connection.h"
#include "platform/x11_shm.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>

namespace zelvor::platform {

class X11SharedSection final : public SectionMemory {
 public:
  // Null when the server refuses the segment or none can be had. Any
  // thread, without the presentation mutex.
  static std::unique_ptr<X11SharedSection> create(std::shared_ptr<X11Connections> connections, std::size_t bytes);
  // Waits for the server's last read, then detaches. Takes the presentation
  // mutex.
  ~X11SharedSection() override;

  X11Connections& connections() const { return *connections_; }

  // Under the presentation mutex: puts the planned rows, which must ascend
  // in memory, on `window` straight from the segment, and has the request
  // flushed soon. Returns the rows put.
  int put(::Window window, GC gc, const DibCopy& copy);
  // Under the presentation mutex: sends a marker after the last put, unless
  // one follows it already.
  void sendMarker();
  // Under the presentation mutex: returns once the server has read every
  // put, with a round trip only when that is not known yet.
  void waitUntilRead();

 private:
  X11SharedSection(std::shared_ptr<X11Connections> connections, std::unique_ptr<SharedSegment> segment, Pixmap marker,
                   GC markerGc);
  // The segment's event for one marker has arrived.
  void markerRead();

  std::shared_ptr<X11Connections> connections_;
  std::unique_ptr<SharedSegment> segment_;
  Pixmap marker_;
  GC markerGc_;
  bool putsUnread_ = false;  // puts sent that the server may not have read
  bool markerLast_ = false;  // a marker follows the last put
  std::size_t markersInFlight_ = 0;
};

}  // namespace zelvor::platform
