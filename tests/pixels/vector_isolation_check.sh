#!/usr/bin/env bash
# Only the AVX2 and AVX-512 kernels may hold AVX instructions, and none of
# their code may be chosen by the linker for another file's call. Takes the
# core library; checks its pixel objects:
#  - kernels_avx2 and kernels_avx512: each holds the instructions it is
#    compiled for (VEX for AVX2; EVEX, with its 512-bit or opmask registers,
#    for AVX-512), and no global or weak code symbol of theirs contains a VEX
#    or EVEX instruction (an inline function or template instantiated there
#    with external linkage is a weak symbol that may stand in for every file's
#    copy, and would then run those instructions on processors without them);
#  - every other pixel object: no VEX or EVEX instruction at all.
set -euo pipefail
library=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ar x "$library"

# Mnemonics of VEX/EVEX-encoded instructions all start with v (AT&T syntax);
# the few plain ones that do (verr, verw, vm*) never appear in user code.
vector_lines() { objdump -d --no-show-raw-insn "$@" | grep -E $'^\\s+[0-9a-f]+:\\s+v[a-z]' || true; }
# Instructions only AVX-512 has: its 512-bit registers or its opmasks.
avx512_lines() { objdump -d --no-show-raw-insn "$@" | grep -E '%zmm|%k[0-7]' || true; }

object_of() { ls | grep -E "^$1\.cpp\.o(bj)?$" || true; }

status=0
for kernels in kernels_avx2 kernels_avx512; do
  object=$(object_of "$kernels")
  if [[ -z "$object" ]]; then
    echo "no $kernels object in $library"
    status=1
    continue
  fi
  if [[ -z "$(vector_lines "$object")" ]]; then
    echo "$object holds no AVX instruction at all: is it compiled for its instruction set?"
    status=1
  fi
  shared=0
  while read -r symbol type _; do
    [[ "$type" =~ ^[TWiu]$ ]] || continue
    shared=$((shared + 1))
    if [[ -n "$(vector_lines --disassemble="$symbol" "$object")" ]]; then
      echo "$object: $(c++filt "$symbol") ($type) has external linkage and AVX instructions"
      status=1
    fi
  done < <(nm --defined-only -P "$object")
  echo "$object: $shared code symbols with external linkage checked for AVX instructions"
done

avx512=$(object_of kernels_avx512)
if [[ -n "$avx512" && -z "$(avx512_lines "$avx512")" ]]; then
  echo "$avx512 holds no AVX-512 instruction: is it compiled with -mavx512f?"
  status=1
fi
avx2=$(object_of kernels_avx2)
if [[ -n "$avx2" && -n "$(avx512_lines "$avx2" | head -n 1)" ]]; then
  echo "$avx2 holds AVX-512 instructions:"
  avx512_lines "$avx2" | head -n 3
  status=1
fi

for kernels in kernels_sse2 kernels_narrow kernel_dispatch blend; do
  file=$(object_of "$kernels")
  [[ -n "$file" ]] || { echo "no $kernels object in $library"; status=1; continue; }
  found=$(vector_lines "$file" | head -n 3)
  if [[ -n "$found" ]]; then
    echo "$file holds AVX instructions:"
    echo "$found"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "AVX2 and AVX-512 code is confined to their kernels"
exit "$status"
