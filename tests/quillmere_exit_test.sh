#!/usr/bin/env bash
# The game executable opens its window, runs its loop and ends with status 0: on a
# termination request under the headless driver, and on Escape, a termination request
# and a close of its window on a virtual X display. Without its font the game shows a
# message box first; a termination request or a close of the window then closes the box
# and ends the game too.
#   quillmere_exit_test.sh EXE DATA_DIR CLOSE_TOOL
# DATA_DIR is a laid-out game folder (data, font, script, sound, ...); the test runs a
# copy of EXE in scratch folders made from it, so the build's own folder is never written.
set -u
exe=$1 data=$2 close_tool=$3
failed=0
check() {  # check NAME STATUS
  if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1 (status $2)"; failed=1; fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# game_folder DIR [WITHOUT]: the executable with the data beside it, all but WITHOUT.
game_folder() {
  mkdir -p "$1"
  cp "$exe" "$1/quillmere"
  local entry
  for entry in "$data"/*; do
    local name=${entry##*/}
    [ "$name" = quillmere ] || [ "$name" = "${2:-}" ] && continue
    # The data folder is written to (settings, saves): a copy; the rest is only read.
    if [ "$name" = data ]; then cp -r "$entry" "$1/"; else ln -s "$entry" "$1/$name"; fi
  done
}
game_folder "$scratch/game"
game_folder "$scratch/nofont" font
[ -f "$scratch/game/font/PelkR04N_.TTF" ] || { echo "FAILED: no font in $data"; exit 1; }

# Headless: the termination request arrives while the loop runs.
(cd "$scratch/game" && SDL_VIDEODRIVER=offscreen timeout --preserve-status -s TERM 3 ./quillmere)
check "headless run ends on SIGTERM" $?

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  if [ "${CI:-}" = "true" ]; then echo "FAILED: xvfb-run and xdotool are needed"; exit 1; fi
  echo "skipped: no xvfb-run or xdotool"
  exit $failed
fi

# on_x FOLDER ACTION: start the game of FOLDER on a virtual display, wait for its window
# (and, without the font, for its message box), act, and wait for the game to end.
# Status 90: no window, 92: no box, 91: the game did not end, 93: the box stayed. The
# bounds are long, a minute each, for a loaded machine under the sanitizers.
on_x() {
  (cd "$1" && env -u SDL_VIDEODRIVER xvfb-run -a bash -c '
    action=$1 close_tool=$2
    visible() { xdotool search --onlyvisible --name "" 2>/dev/null | sort; }
    before=$(visible)
    ./quillmere & pid=$!
    wid=$(timeout 60 xdotool search --sync --name "^Quillmere$" | head -1)
    [ -n "$wid" ] || { kill -9 $pid; exit 90; }
    box=
    if [ "${action#box-}" != "$action" ]; then
      # The box is a window of its own, shown by a process of the game.
      for i in $(seq 600); do
        box=$(comm -13 <(echo "$before") <(visible) | grep -vx "$wid" | head -1)
        [ -n "$box" ] && break
        sleep 0.1
      done
      [ -n "$box" ] || { kill -9 $pid; exit 92; }
    fi
    case "$action" in
      escape) xdotool windowfocus --sync "$wid" key Escape ;;
      term | box-term) kill -TERM $pid ;;
      close | box-close) "$close_tool" "$wid" ;;
    esac
    for i in $(seq 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && { kill -9 $pid; exit 91; }
    wait $pid
    status=$?
    [ -n "$box" ] && visible | grep -qx "$box" && exit 93
    exit $status' _ "$2" "$close_tool")
}
on_x "$scratch/game" escape
check "Escape closes the window" $?
on_x "$scratch/game" term
check "SIGTERM closes the window" $?
on_x "$scratch/game" close
check "a close request closes the window" $?
on_x "$scratch/nofont" box-term
check "SIGTERM during the font message box closes the box and the game" $?
on_x "$scratch/nofont" box-close
check "a close request during the font message box closes the box and the game" $?
exit $failed
