#!/usr/bin/env bash
# Checks that the installed headers are the API a client uses and nothing
# more: none of them names a type or call that only the frame cycle or the
# project's own tests use, lets another class in as a friend, or, among the
# sprites and the Screen, offers an operation that stores without reporting
# (an ...Impl; the stream and loader interfaces' ...Impl operations are
# theirs for clients to implement). The pimpl parts of Screen and ISprite
# are declared there, as nested Core types, and defined only inside the
# library.
#
#   bash tests/package/check_private_names.sh PREFIX/include
set -euo pipefail
include=$1
private_names=(
  SpriteManager SpriteDrawer SpriteScene SpriteListener SpriteState SpriteCore SceneLink FrameLock
  DrawRecord DrawKind DrawItem BandIndex DirtyBands FrameJob FramePresenter FrameSection DrawingThreads
  FailureLog ScreenCore CriticalSection ThreadNotifier coreOf getDrawRecord markOrderChanged
)
status=0
for name in "${private_names[@]}"; do
  if found=$(grep -rnw --include='*.h' "$name" "$include/zelvor"); then
    echo "an installed header names the private $name:" >&2
    echo "$found" >&2
    status=1
  fi
done
if found=$(grep -rnE --include='*.h' '\bfriend (class|struct)\b' "$include/zelvor"); then
  echo "an installed header lets a class in as a friend:" >&2
  echo "$found" >&2
  status=1
fi
if found=$(grep -rnE '[A-Za-z]Impl\(' "$include/zelvor/sprites" "$include/zelvor/screen"); then
  echo "an installed sprite or Screen header offers an ...Impl operation:" >&2
  echo "$found" >&2
  status=1
fi
exit "$status"
