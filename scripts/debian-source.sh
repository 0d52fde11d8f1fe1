#!/usr/bin/env bash
# Unpacks the source of a Debian package, for the dependencies that Debian
# builds for none of our other targets (libpng for Windows, an instrumented
# libpng for fuzzing).
#
#   bash scripts/debian-source.sh PACKAGE FOLDER
#
# Leaves the unpacked tree in FOLDER/PACKAGE-VERSION and prints its path. The
# deb-src entries come from the machine's own configured Debian sources, written
# to a file of ours; the system's files are never edited.
set -euo pipefail

package=$1
folder=$2
ours=/etc/apt/sources.list.d/zelvor-deb-src

# One apt at a time, however many builds ask at once.
exec 9>/tmp/zelvor-debian-source.lock
flock 9

if [ ! -f "$ours.sources" ] && [ ! -f "$ours.list" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "zelvor needs deb-src entries to unpack $package; run this script once as root." >&2
    exit 1
  fi
  # Every enabled entry of type deb, again as deb-src with the same addresses
  # and suites: deb822 files first, then the classic one-line format.
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /Types:[ a-z-]*deb([^-]|$)/ && !/Enabled: *no/ {
        sub(/Types:[ a-z-]*/, "Types: deb-src"); print }' "$file"
  done >"$ours.sources.new"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
  done >"$ours.list.new"
  for kind in sources list; do
    if [ -s "$ours.$kind.new" ]; then mv "$ours.$kind.new" "$ours.$kind"; else rm -f "$ours.$kind.new"; fi
  done
  if [ ! -f "$ours.sources" ] && [ ! -f "$ours.list" ]; then
    echo "no Debian sources are configured to derive deb-src entries from" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi

command -v dpkg-source >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq dpkg-dev >/dev/null

mkdir -p "$folder"
cd "$folder"
existing=$(find . -maxdepth 1 -type d -name "$package-*" | head -n 1)
if [ -z "$existing" ]; then
  # The newest version whose source the archive still serves (a security
  # archive may list a version whose files it no longer has).
  versions=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -u -r -V)
  for version in $versions; do
    if apt-get source -qq "$package=$version" >source.log 2>&1; then break; fi
  done
  existing=$(find . -maxdepth 1 -type d -name "$package-*" | head -n 1)
  [ -n "$existing" ] || { cat source.log >&2; exit 1; }
fi
realpath "$existing"
