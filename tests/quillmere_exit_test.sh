#!/usr/bin/env bash
# The game executable opens its window, runs its loop and ends with status 0: on a
# termination request under the headless driver, and on Escape and on a termination
# request in a window on a virtual X display.
set -u
exe=$1
failed=0
check() {  # check NAME STATUS
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1 (status $2)"; failed=1; fi
}

# Headless: the termination request arrives while the loop runs.
SDL_VIDEODRIVER=offscreen timeout --preserve-status -s TERM 3 "$exe"
check "headless run ends on SIGTERM" $?

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  if [ "${CI:-}" = "true" ]; then echo "FAILED: xvfb-run and xdotool are needed"; exit 1; fi
  echo "skipped: no xvfb-run or xdotool"
  exit $failed
fi

on_x() {  # on_x ACTION: start the game on a virtual display, wait for its window, act
  env -u SDL_VIDEODRIVER xvfb-run -a bash -c '
    "$0" & pid=$!
    wid=$(timeout 20 xdotool search --sync --name "^Quillmere$" | head -1)
    [ -n "$wid" ] || { kill -9 $pid; exit 90; }
    case "$1" in
      escape) xdotool windowfocus --sync "$wid" key Escape ;;
      term) kill -TERM $pid ;;
    esac
    for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && { kill -9 $pid; exit 91; }
    wait $pid' "$exe" "$1"
}
on_x escape
check "Escape closes the window" $?
on_x term
check "SIGTERM closes the window" $?
exit $failed
