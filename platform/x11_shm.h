// MIT-SHM on the presentation connection: shared segments from which the X
// server reads pixels where they lie, so they never travel through the
// socket. Private to the x11_* files.
//
// SharedSegment is the one mechanism under both users of MIT-SHM: a window's
// ring of copied rows (X11SharedImages, below) and a DIB section drawn in
// place (X11SharedSection, x11_section.h). It attaches and detaches the
// segment, sets up the images the puts read, and learns which puts the server
// has processed (so no longer reads) in one way: from the completion events
// of the puts that asked for one, as far as they have arrived, or else from
// a round trip (XSync), after which every put is processed.
//
// Every member function, the destructors included, runs with the
// presentation connection's mutex held (the window's drawMutex is held as
// well for a window's copies and its destruction). Completion events arrive
// on that connection and are read there, under the same mutex.
#pragma once

#include "platform/gdi_blit.h"
#include "platform/x11_connection.h"
#include "platform/x11_shm_ring.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>

namespace zelvor::platform {

class SharedSegment {
 public:
  // A segment of `bytes` bytes, mapped here and attached by the server, and
  // already marked for removal, so a crash leaks nothing. Null when the
  // server lacks MIT-SHM, refuses the attach (a remote display, another IPC
  // namespace) or no segment can be had.
  static std::unique_ptr<SharedSegment> attach(X11Connections& x11, std::size_t bytes);
  // Detaches on both sides once the server has processed every put from the
  // segment, and drops the completion events still queued for it.
  ~SharedSegment();
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  std::byte* bytes() const { return reinterpret_cast<std::byte*>(info_.shmaddr); }

  // Puts `width` × `rows` pixels from (sourceX, 0) of the rows at `first`
  // (in the segment, `pitch` bytes apart, `imageWidth` pixels wide) at
  // (destX, destY) of `drawable`; with `confirm` the server sends a
  // completion event once it has processed the put, which collect hands on
  // with the put's offset in the segment. The request is flushed soon.
  void put(Drawable drawable, GC gc, const std::byte* first, int imageWidth, int pitch, int sourceX, int destX,
           int destY, int width, int rows, bool confirm);

  // Hands the offset of every put whose completion event has arrived to
  // `completed`; never blocks.
  template <class Completed>
  void collect(Completed completed) {
    XShmCompletionEvent event;
    while (takeCompletion(event)) completed(static_cast<std::size_t>(event.offset));
  }
  // Waits for the server to process every put so far (a round trip), then
  // collects: after it no put reads the segment any more, and the events of
  // those that asked for one have all been handed on (a put the server
  // rejected sends none).
  template <class Completed>
  void syncAndCollect(Completed completed) {
    XSync(x11_.present, False);
    collect(completed);
  }

 private:
  SharedSegment(X11Connections& x11, XShmSegmentInfo info);
  // One completion event of this segment's puts that has already arrived,
  // reading what the socket holds without blocking; other events stay
  // queued for their readers.
  bool takeCompletion(XShmCompletionEvent& event);

  X11Connections& x11_;
  XShmSegmentInfo info_;
  int completionType_;
};

// Whether the server attaches our segments: asked once per connection, with
// a segment of one page, when the first window that could use MIT-SHM is
// created. Under the presentation mutex.
bool sharedSegmentsAttach(X11Connections& x11);

// A window's copies of a caller's rows through a ring in a segment of its
// own, attached when the window first copies rows.
class X11SharedImages {
 public:
  // Null when no segment can be had (see SharedSegment::attach).
  static std::unique_ptr<X11SharedImages> attach(X11Connections& x11, ::Window window, std::size_t capacity);

  // Puts the planned rows on the window through the segment and flushes
  // soon; returns the rows put. The caller's bitmap may be reused at once.
  int put(GC gc, const DibCopy& copy, const void* bits);

 private:
  X11SharedImages(::Window window, std::unique_ptr<SharedSegment> segment, std::size_t capacity);

  // Offset of `size` bytes the server is no longer reading; waits for it
  // when the ring is full.
  std::size_t reserve(std::size_t size);

  ::Window window_;
  std::unique_ptr<SharedSegment> segment_;
  ShmRing ring_;
};

}  // namespace zelvor::platform
