#include "render/processor_pinning.h"

#include "platform/win32.h"

#include <bit>

namespace zelvor {

void pinDrawingThread(std::uint32_t drawingThread) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // On Linux the mask already leaves out what the process may not use; on
  // Windows it is every processor of the group, and a pin outside the
  // process's own mask just fails.
  DWORD_PTR const available = info.dwActiveProcessorMask;
  int const processors = std::popcount(available);
  if (processors < 2) return;
  std::uint32_t skip = drawingThread % static_cast<std::uint32_t>(processors);
  DWORD_PTR remaining = available;
  while (skip-- > 0) remaining &= remaining - 1;             // drop the lowest processor
  DWORD_PTR const processor = remaining & (~remaining + 1);  // the lowest left
  SetThreadAffinityMask(GetCurrentThread(), processor);
}

}  // namespace zelvor
