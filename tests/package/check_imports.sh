#!/usr/bin/env bash
# What a Windows program or zelvor.dll needs at run time besides itself: the
# DLLs its import table names. They must be Windows' own (GDI32, KERNEL32,
# msvcrt, USER32, WINMM) and the DLLs named after the file, each of which it
# must import (zelvor.dll for a client of the shared package). Anything else,
# the mingw run-time's libstdc++-6, libgcc_s_seh-1 and libwinpthread-1 or
# zlib1.dll, would have to travel with the program.
#
#   bash tests/package/check_imports.sh FILE [DLL...]
set -euo pipefail
file=$1
shift
windows='^(GDI32|KERNEL32|msvcrt|USER32|WINMM)\.dll$'

imports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
strangers=$(grep -Eiv "$windows" <<<"$imports" || true)
for dll in "$@"; do
  grep -qix "$dll" <<<"$imports" || { echo "check_imports: $file does not import $dll" >&2; exit 1; }
  strangers=$(grep -ivx "$dll" <<<"$strangers" || true)
done
if [ -n "$strangers" ]; then
  echo "check_imports: $file imports more than Windows' own DLLs${1:+ and $*}: $(tr "\n" " " <<<"$strangers")" >&2
  exit 1
fi
echo "check_imports: $(basename "$file") imports $(tr "\n" " " <<<"$imports")"
