// tablesUnderTest: see tables_under_test.h.
#include "tables_under_test.h"

namespace pixeltest {

std::vector<TableUnderTest> tablesUnderTest() {
  using namespace zelvor::pixels;
  // Only the tables built for the compiler's target processor exist (see
  // pixels/CMakeLists.txt).
  return {
    {"narrow", &narrowKernelTable(), {1}},
#if defined(__x86_64__)
        {"sse2", &sse2KernelTable(), {1, 4, 8}},
        {"avx2", avx2Supported() ? &avx2KernelTable() : nullptr, {1, 4, 8, 16}},
        {"avx512", avx512Supported() ? &avx512KernelTable() : nullptr, {1, 4, 8, 16}},
#elif defined(__aarch64__)
        {"neon", &neonKernelTable(), {1, 4, 8}},
#endif
  };
}

}  // namespace pixeltest
