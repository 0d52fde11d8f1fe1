// MIT-SHM segments and the window's ring of copies (see x11_shm.h). Runs on
// the drawing threads and on whichever thread creates or destroys a window or
// a section, always under the presentation connection's mutex.
//
// Reuse of a ring's bytes follows the server, not a guess: each put of the
// ring asks for a completion event, and a run of the ring is written again
// only after its event has been read, or after a round trip, once the server
// has processed every earlier request (the server copies out of the segment
// while it processes the put, so a processed put no longer reads it).
// Events are told apart by segment, so those of a DIB section's puts to the
// same window stay queued for the section.
#include "platform/x11_shm.h"

#include "platform/x11_dib_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace zelvor::platform {

std::unique_ptr<SharedSegment> SharedSegment::attach(X11Connections& x11, std::size_t bytes) {
  Display* const display = x11.present;
  if (XShmQueryExtension(display) == False) return nullptr;
  XShmSegmentInfo info{};
  info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info.shmid < 0) return nullptr;
  void* const address = shmat(info.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(info.shmid, IPC_RMID, nullptr);
    return nullptr;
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
    return nullptr;
  }
  return std::unique_ptr<SharedSegment>(new SharedSegment(x11, info));
}

SharedSegment::SharedSegment(X11Connections& x11, XShmSegmentInfo info)
    : x11_(x11), info_(info), completionType_(XShmGetEventBase(x11.present) + ShmCompletion) {}

SharedSegment::~SharedSegment() {
  XShmDetach(x11_.present, &info_);
  // Every put is processed once this returns, and its event queued, so none
  // is left to name this segment later; the server has detached, so ours is
  // the last attachment, and the segment (marked for removal) goes with it.
  syncAndCollect([](std::size_t) {});
  shmdt(info_.shmaddr);
}

void SharedSegment::put(Drawable drawable, GC gc, const std::byte* first, int imageWidth, int pitch, int sourceX,
                        int destX, int destY, int width, int rows, bool confirm) {
  XImage image = describeDibRows(x11_, first, imageWidth, rows, pitch);
  // XShmPutImage finds the segment here and sends first - shmaddr as the
  // offset, which its completion event returns.
  image.obdata = reinterpret_cast<char*>(&info_);
  XShmPutImage(x11_.present, drawable, gc, &image, sourceX, 0, destX, destY, static_cast<unsigned>(width),
               static_cast<unsigned>(rows), confirm ? True : False);
  // Neither sync nor flush: a drawing thread never waits for a round trip
  // here, and the request reaches the server within the connection's flush
  // delay, with the bands presented meanwhile.
  x11_.flushSoon();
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

bool SharedSegment::takeCompletion(XShmCompletionEvent& event) {
  CompletionWanted wanted{completionType_, info_.shmseg};
  XEvent taken;
  // Looks through the queue, then reads what has arrived, without blocking.
  if (XCheckIfEvent(x11_.present, &taken, isWantedCompletion, reinterpret_cast<XPointer>(&wanted)) == False) {
    return false;
  }
  event = reinterpret_cast<const XShmCompletionEvent&>(taken);
  return true;
}

bool sharedSegmentsAttach(X11Connections& x11) {
  if (!x11.sharedSegmentsAttach) {
    x11.sharedSegmentsAttach = SharedSegment::attach(x11, static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) != nullptr;
  }
  return *x11.sharedSegmentsAttach;
}

std::unique_ptr<X11SharedImages> X11SharedImages::attach(X11Connections& x11, ::Window window, std::size_t capacity) {
  auto segment = SharedSegment::attach(x11, capacity);
  if (!segment) return nullptr;
  return std::unique_ptr<X11SharedImages>(new X11SharedImages(window, std::move(segment), capacity));
}

X11SharedImages::X11SharedImages(::Window window, std::unique_ptr<SharedSegment> segment, std::size_t capacity)
    : window_(window), segment_(std::move(segment)), ring_(capacity) {}

int X11SharedImages::put(GC gc, const DibCopy& copy, const void* bits) {
  const std::size_t rowBytes = static_cast<std::size_t>(copy.width) * 4;
  // The segment holds at least one client row (a window is at most 32767
  // pixels wide); larger copies go in chunks of rows.
  const int chunkRows = static_cast<int>(std::min<std::size_t>(copy.rows, ring_.capacity() / rowBytes));
  for (int first = 0; first < copy.rows; first += chunkRows) {
    const int rows = std::min(chunkRows, copy.rows - first);
    std::byte* const target = segment_->bytes() + reserve(rowBytes * rows);
    if (copy.sourceRowStep > 0 && copy.sourcePitch == rowBytes) {
      // Whole-width ascending rows are one run in the caller's bitmap too.
      std::memcpy(target, copy.sourceRow(bits, first), rowBytes * rows);
    } else {
      for (int k = 0; k < rows; ++k) std::memcpy(target + rowBytes * k, copy.sourceRow(bits, first + k), rowBytes);
    }
    segment_->put(window_, gc, target, copy.width, static_cast<int>(rowBytes), 0, copy.destX, copy.destY + first,
                  copy.width, rows, true);
  }
  return copy.rows;
}

std::size_t X11SharedImages::reserve(std::size_t size) {
  if (const auto offset = ring_.reserve(size)) return *offset;
  const auto complete = [this](std::size_t offset) { ring_.complete(offset); };
  segment_->collect(complete);
  if (const auto offset = ring_.reserve(size)) return *offset;
  // The server is behind (or rejected a put, which sends no event).
  segment_->syncAndCollect(complete);
  ring_.completeAll();
  return ring_.reserve(size).value_or(0);
}

}  // namespace zelvor::platform
