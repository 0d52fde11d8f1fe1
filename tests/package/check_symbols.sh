#!/usr/bin/env bash
# Every symbol a shared libzelvor defines for the dynamic linker must be one
# of zelvor's own, in namespace zelvor (with its type information, virtual
# tables and thunks): anything else would meet, and could be replaced by, a
# client's name of the same spelling.
#
#   bash tests/package/check_symbols.sh /prefix/lib/libzelvor.so
set -euo pipefail
library=$1

# What cannot be in a namespace, and why it is there:
#   _init, _fini          the ELF start and end sections' entries, which the
#                         linker gives every shared object
#   __bss_start, _edata, _end  section bounds older linkers export
allowed='^(_init|_fini|__bss_start|_edata|_end)$'
# Names of ours that the demangler puts a phrase before.
ours='^((typeinfo|typeinfo name|vtable|VTT|construction vtable|guard variable) for |(non-virtual|virtual) thunk to )?zelvor::'

symbols=$(nm -D --defined-only -C "$library" | sed -E 's/^[0-9a-fA-F]* +[A-Za-z] //')
[ -n "$symbols" ] || { echo "check_symbols: no dynamic symbols in $library" >&2; exit 1; }
strangers=$(grep -Ev "$ours" <<<"$symbols" | grep -Ev "$allowed" || true)
if [ -n "$strangers" ]; then
  echo "check_symbols: $library defines names outside namespace zelvor:" >&2
  echo "$strangers" >&2
  exit 1
fi
echo "check_symbols: all $(wc -l <<<"$symbols") dynamic symbols of $(basename "$library") are zelvor's"
