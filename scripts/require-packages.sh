#!/usr/bin/env bash
# Makes sure the named Debian packages are installed: installs the missing
# ones when run as root, otherwise prints the apt-get line and stops.
set -euo pipefail

missing=()
for package in "$@"; do
  # One status line per installed architecture (a library may be there for
  # arm64 beside amd64): any one installed will do.
  if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "zelvor needs these Debian packages, which are not installed:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
