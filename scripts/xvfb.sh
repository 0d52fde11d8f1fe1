# Sourced by the scripts that need a private X server. start_xvfb SIZE FOLDER
# starts Xvfb with one screen of SIZE (WxHxDEPTH) on a free display number,
# sets xvfb_pid (the caller's cleanup kills it) and xvfb_display (":N"), and
# keeps the server's log in FOLDER; it ends the script when no server comes up
# within 10 seconds.
start_xvfb() {
  local size=$1 folder=$2
  # Xvfb picks the display number itself and writes it to descriptor 3.
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$folder/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    exit 1
  fi
  xvfb_display=":$(head -n 1 "$folder/display")"
}

# For a script that runs one program on a private X server: a work folder in
# `work`, a server of SIZE on `xvfb_display`, and a cleanup on exit that kills
# only what the script started (the server, and the program whose id the
# script leaves in demo_pid) and removes the folder.
start_private_display() {
  work=$(mktemp -d)
  xvfb_pid=""
  demo_pid=""
  trap stop_private_display EXIT
  start_xvfb "$1" "$work"
}
stop_private_display() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
