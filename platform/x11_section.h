// DIB sections that live in an MIT-SHM segment attached to the presentation
// connection, so that BitBlt hands the server the rows where the caller drew
// them. Private to the x11_* files.
//
// Every put asks for a completion event; a section knows how many of its
// puts the server has not yet confirmed, and GdiFlush and the destructor wait
// until none is left: by reading the events that have arrived, and with one
// XSync (after which every put is processed, a rejected one included) only
// when some are still missing.
#pragma once

#include "platform/dib_section.h"
#include "platform/gdi_blit.h"
#include "platform/x11_connection.h"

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

  // Under the presentation mutex: counts the completion events that have
  // arrived; true when every put is confirmed.
  bool collectCompletions();
  // Under the presentation mutex, right after an XSync: every put is done.
  void markAllRead();

 private:
  X11SharedSection(std::shared_ptr<X11Connections> connections, XShmSegmentInfo info);

  std::shared_ptr<X11Connections> connections_;
  XShmSegmentInfo info_;
  int completionType_;
  std::size_t unconfirmedPuts_ = 0;
};

}  // namespace zelvor::platform
