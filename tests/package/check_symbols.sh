#!/usr/bin/env bash
# Every symbol a shared libzelvor defines for the dynamic linker must be one
# of zelvor's own, in namespace zelvor (with the virtual tables, type
# information and thunks of its classes): anything else would meet, and could
# be replaced by, a client's name of the same spelling.
#
#   bash tests/package/check_symbols.sh /prefix/lib/libzelvor.so
#
# Names are judged mangled, where "in namespace zelvor" has one spelling
# (a demangled template function starts with its return type), and shown
# demangled, as `nm -D --defined-only -C` lists them.
set -euo pipefail
library=$1

# A nested name whose first part is zelvor, with or without the prefix of a
# virtual table, type information, VTT, thunk or guard variable.
ours='^_Z(TV|TI|TS|TT|GV|Th[n]?[0-9]+_|Tv[n]?[0-9]+_[n]?[0-9]+_)?N[rVKRO]*6zelvor'
# What cannot be in a namespace, and why it is there:
#   _init, _fini                the ELF start and end sections' entries,
#                               which the linker gives every shared object
#   __bss_start, _edata, _end   section bounds that older linkers export
allowed='^(_init|_fini|__bss_start|_edata|_end)$'

symbols=$(nm -D --defined-only "$library" | awk '{ print $NF }')
[ -n "$symbols" ] || { echo "check_symbols: no dynamic symbols in $library" >&2; exit 1; }
strangers=$(grep -Ev "$ours" <<<"$symbols" | grep -Ev "$allowed" || true)
if [ -n "$strangers" ]; then
  echo "check_symbols: $library defines names outside namespace zelvor:" >&2
  c++filt <<<"$strangers" >&2
  exit 1
fi
echo "check_symbols: all $(wc -l <<<"$symbols") dynamic symbols of $(basename "$library") are zelvor's"
