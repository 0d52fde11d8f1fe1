// Keeps each thread that draws bands on a processor of its own.
//
// Left to itself, a scheduler that packs work onto few processors (as some
// virtual machines' do) runs a woken worker on the processor of the thread
// that woke it, and the two then take turns instead of drawing at the same
// time: two drawing threads were slower than one. Pinning is only a hint for
// speed; where it fails the threads run wherever the system puts them.
#pragma once

#include "platform/win32.h"

#include <cstdint>

namespace zelvor {

// Restricts the calling thread to one of the processors of the mask (those
// the process may use): the drawing thread numbered n (0 for the render
// thread) gets the n-th of them, going round when there are more drawing
// threads than processors.
void pinDrawingThread(std::uint32_t drawingThread, DWORD_PTR processors);

}  // namespace zelvor
