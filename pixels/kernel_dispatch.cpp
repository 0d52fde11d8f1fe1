// Which kernel table the drawing operations use. Chosen once, on first use,
// by whichever thread draws first; the choice is a thread-safe local static
// and read-only afterwards. On x86-64 it also hands out the AVX2 and AVX-512
// tables, so that nothing compiled for them runs before the processor has
// been asked.
// pixels/CMakeLists.txt compiles each table's file for the processors named
// here, and no other.
#include "pixels/kernel_tables.h"

namespace zelvor::pixels {

#if defined(__x86_64__)

// Defined, constant-initialised, in kernels_avx2.cpp.
extern const KernelTable avx2Kernels;

const KernelTable& avx2KernelTable() { return avx2Kernels; }

bool avx2Supported() {
  // The builtin also checks that the operating system saves the 256-bit
  // registers (XGETBV), not only the processor's feature bit. Initialising
  // first makes it safe even from another file's static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Defined, constant-initialised, in kernels_avx512.cpp.
extern const KernelTable avx512Kernels;

const KernelTable& avx512KernelTable() { return avx512Kernels; }

bool avx512Supported() {
  // As for AVX2, the builtin also checks that the operating system saves the
  // opmask registers and all 512 bits of the 32 vector registers (XGETBV),
  // not only the processor's feature bits.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

const KernelTable& activeKernelTable() {
  // SSE2 is part of x86-64 itself, the baseline.
  static const KernelTable& chosen = avx512Supported() ? avx512KernelTable()
                                     : avx2Supported() ? avx2KernelTable()
                                                       : sse2KernelTable();
  return chosen;
}

#elif defined(__aarch64__)

// NEON (Advanced SIMD) is part of every AArch64 processor: nothing to ask.
const KernelTable& activeKernelTable() { return neonKernelTable(); }

#else

const KernelTable& activeKernelTable() { return narrowKernelTable(); }

#endif

}  // namespace zelvor::pixels
