// MIT-SHM copies to one window (see x11_shm.h). Runs on the render workers
// and on the user-interface thread (attach, destruction), always under the
// presentation connection's mutex.
//
// Reuse of the segment follows the server, not a guess: each put asks for a
// completion event, and a run of the ring is written again only after its
// event has been read, or after an XSync, once the server has processed every
// earlier request (the server copies out of the segment while it processes
// the put, so a processed put no longer reads it). A put the server rejected
// sends no event; the XSync still frees its run. Events are told apart by
// segment, so those of a DIB section's puts to the same window stay queued
// for the section.
#include "platform/x11_shm.h"

#include "platform/x11_dib_image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace zelvor::platform {

// The client's mapping of the segment; the server's attachment is undone by
// ~X11SharedImages, which alone knows the connection is still usable.
struct X11SharedImages::Segment {
  XShmSegmentInfo info{};

  ~Segment() {
    if (info.shmaddr != nullptr) shmdt(info.shmaddr);
  }
  std::byte* bytes() const { return reinterpret_cast<std::byte*>(info.shmaddr); }
};

namespace {

// Rows at `data`, in the segment.
XImage describeSharedRows(X11Connections& x11, XShmSegmentInfo& info, std::byte* data, int width, int rows) {
  XImage image = describeDibRows(x11, data, width, rows, width * 4);
  // XShmPutImage finds the segment here and sends data - shmaddr as the
  // offset, which its completion event returns.
  image.obdata = reinterpret_cast<char*>(&info);
  return image;
}

}  // namespace

XShmSegmentInfo attachSharedSegment(Display* display, std::size_t bytes) {
  XShmSegmentInfo info{};
  if (XShmQueryExtension(display) == False) return info;
  info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info.shmid < 0) return info;
  void* const address = shmat(info.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(info.shmid, IPC_RMID, nullptr);
    return info;
  }
  info.shmaddr = static_cast<char*>(address);
  info.readOnly = True;  // the server only reads our rows

  bool attached = false;
  {
    X11ErrorTrap trap(display);
    attached = XShmAttach(display, &info) != False && !trap.caughtError();
  }
  // The server has attached by now (or never will): the segment lives on
  // only while a side keeps it attached.
  shmctl(info.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(info.shmaddr);
    info.shmaddr = nullptr;
  }
  return info;
}

namespace {

struct CompletionWanted {
  int type;
  ShmSeg segment;
};

Bool isWantedCompletion(Display*, XEvent* event, XPointer argument) {
  const auto& wanted = *reinterpret_cast<const CompletionWanted*>(argument);
  return event->type == wanted.type && reinterpret_cast<const XShmCompletionEvent*>(event)->shmseg == wanted.segment
             ? True
             : False;
}

}  // namespace

bool takeShmCompletion(Display* display, int completionType, ShmSeg segment, XShmCompletionEvent& event) {
  CompletionWanted wanted{completionType, segment};
  XEvent taken;
  // Looks through the queue, then reads what has arrived, without blocking.
  if (XCheckIfEvent(display, &taken, isWantedCompletion, reinterpret_cast<XPointer>(&wanted)) == False) return false;
  event = reinterpret_cast<const XShmCompletionEvent&>(taken);
  return true;
}

std::unique_ptr<X11SharedImages> X11SharedImages::attach(X11Connections& x11, ::Window window, std::size_t capacity) {
  auto segment = std::make_unique<Segment>();
  segment->info = attachSharedSegment(x11.present, capacity);
  if (segment->info.shmaddr == nullptr) return nullptr;
  return std::unique_ptr<X11SharedImages>(new X11SharedImages(x11, window, std::move(segment), capacity));
}

X11SharedImages::X11SharedImages(X11Connections& x11, ::Window window, std::unique_ptr<Segment> segment,
                                 std::size_t capacity)
    : x11_(x11),
      window_(window),
      completionType_(XShmGetEventBase(x11.present) + ShmCompletion),
      segment_(std::move(segment)),
      ring_(capacity) {}

X11SharedImages::~X11SharedImages() {
  Display* const display = x11_.present;
  XShmDetach(display, &segment_->info);
  // Every put is processed once this returns, and its event queued, so none
  // is left to name this window later.
  XSync(display, False);
  XShmCompletionEvent event;
  while (takeShmCompletion(display, completionType_, segment_->info.shmseg, event)) {
  }
}

int X11SharedImages::put(GC gc, const DibCopy& copy, const void* bits) {
  Display* const display = x11_.present;
  const std::size_t rowBytes = static_cast<std::size_t>(copy.width) * 4;
  // The segment holds at least one client row (a window is at most 32767
  // pixels wide); larger copies go in chunks of rows.
  const int chunkRows = static_cast<int>(std::min<std::size_t>(copy.rows, ring_.capacity() / rowBytes));
  for (int first = 0; first < copy.rows; first += chunkRows) {
    const int rows = std::min(chunkRows, copy.rows - first);
    const std::size_t offset = reserve(rowBytes * rows);
    std::byte* const target = segment_->bytes() + offset;
    if (copy.sourceRowStep > 0 && copy.sourcePitch == rowBytes) {
      // Whole-width ascending rows are one run in the caller's bitmap too.
      std::memcpy(target, copy.sourceRow(bits, first), rowBytes * rows);
    } else {
      for (int k = 0; k < rows; ++k) std::memcpy(target + rowBytes * k, copy.sourceRow(bits, first + k), rowBytes);
    }
    XImage image = describeSharedRows(x11_, segment_->info, target, copy.width, rows);
    XShmPutImage(display, window_, gc, &image, 0, 0, copy.destX, copy.destY + first, static_cast<unsigned>(copy.width),
                 static_cast<unsigned>(rows), True);
  }
  // Neither sync nor flush: the worker never waits for a round trip unless
  // the ring is full, and the request reaches the server within the
  // connection's flush delay, with the bands presented meanwhile.
  x11_.flushSoon();
  return copy.rows;
}

std::size_t X11SharedImages::reserve(std::size_t size) {
  if (const auto offset = ring_.reserve(size)) return *offset;
  collectCompletions();
  if (const auto offset = ring_.reserve(size)) return *offset;
  // The server is behind (or rejected a put, which sends no event): once
  // XSync returns it has processed every put and its event is queued.
  XSync(x11_.present, False);
  collectCompletions();
  ring_.completeAll();
  return ring_.reserve(size).value_or(0);
}

void X11SharedImages::collectCompletions() {
  XShmCompletionEvent event;
  while (takeShmCompletion(x11_.present, completionType_, segment_->info.shmseg, event)) ring_.complete(event.offset);
}

}  // namespace zelvor::platform
