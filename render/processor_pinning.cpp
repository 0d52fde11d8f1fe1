/*
 * Restricts the calling drawing thread to one processor of the mask, chosen by its number and
 * wrapping round, by picking that set bit.
 */
#include "render/processor_pinning.h"

#include "platform/win32.h"

#include <bit>

namespace zelvor {

void pinDrawingThread(std::uint32_t drawingThread, DWORD_PTR processors) {
  int const count = std::popcount(processors);
  // With fewer than two usable processors, the thread is left unpinned.
  if (count < 2) return;
  std::uint32_t skip = drawingThread % static_cast<std::uint32_t>(count);
  DWORD_PTR remaining = processors;
  while (skip-- > 0) remaining &= remaining - 1;             // drop the lowest processor
  // Keeps only the lowest set bit: for remaining 0b1100, ~remaining + 1 ends in 0100, so the AND
  // gives 0b0100.
  DWORD_PTR const processor = remaining & (~remaining + 1);  // the lowest left
  SetThreadAffinityMask(GetCurrentThread(), processor);
}

}  // namespace zelvor
