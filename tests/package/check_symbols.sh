#!/usr/bin/env bash
# Every symbol a shared libzelvor offers its clients must be one of zelvor's
# own, in namespace zelvor (with the virtual tables, type information and
# thunks of its classes): anything else would meet, and could be replaced by,
# a client's name of the same spelling. On Linux those are the dynamic
# symbols libzelvor.so defines; on Windows the names in zelvor.dll's export
# table, which should be exactly what ZELVOR_API marks.
#
#   bash tests/package/check_symbols.sh /prefix/lib/libzelvor.so
#   bash tests/package/check_symbols.sh /prefix/bin/zelvor.dll
#
# Names are judged mangled, where "in namespace zelvor" has one spelling
# (a demangled template function starts with its return type), and shown
# demangled.
set -euo pipefail
library=$1

# A nested name whose first part is zelvor, with or without the prefix of a
# virtual table, construction virtual table (named after the derived class),
# type information, VTT, thunk or guard variable.
ours='^_Z(TV|TC|TI|TS|TT|GV|Th[n]?[0-9]+_|Tv[n]?[0-9]+_[n]?[0-9]+_)?N[rVKRO]*6zelvor'
# What cannot be in a namespace, and why it is there:
#   _init, _fini                the ELF start and end sections' entries,
#                               which the linker gives every shared object
#   __bss_start, _edata, _end   section bounds that older linkers export
allowed='^(_init|_fini|__bss_start|_edata|_end)$'

case $library in
  *.dll)
    # The export table's names, one "[ index] name" line each.
    symbols=$(x86_64-w64-mingw32-objdump -p "$library" |
      sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p')
    demangle=x86_64-w64-mingw32-c++filt
    ;;
  *)
    symbols=$(nm -D --defined-only "$library" | awk '{ print $NF }')
    demangle=c++filt
    ;;
esac
[ -n "$symbols" ] || { echo "check_symbols: no exported symbols in $library" >&2; exit 1; }
strangers=$(grep -Ev "$ours" <<<"$symbols" | grep -Ev "$allowed" || true)
if [ -n "$strangers" ]; then
  echo "check_symbols: $library exports names outside namespace zelvor:" >&2
  $demangle <<<"$strangers" >&2
  exit 1
fi
echo "check_symbols: all $(wc -l <<<"$symbols") exported symbols of $(basename "$library") are zelvor's"
