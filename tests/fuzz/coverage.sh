#!/usr/bin/env bash
# coverage.sh COVERAGE_BUILD CORPUS_ROOT SEEDS_ROOT
# Runs each harness of a coverage build (QM_FUZZ_COVERAGE) once over its kept corpus and
# its seeds, and prints the share of regions it reaches in each file it is there for.
# The screens' files (marked @) must reach FLOOR percent (70) in every harness that
# plays them; the run fails when one does not.
set -euo pipefail

build=$(cd "$1" && pwd)
corpus=$(mkdir -p "$2" && cd "$2" && pwd)
seeds=$(cd "$3" && pwd)
floor=${FLOOR:-70}
src=$(cd "$(dirname "$0")/../.." && pwd)
llvm=/usr/lib/llvm-14/bin
out=$build/fuzz/coverage
rm -rf "$out"
mkdir -p "$out"

# harness: the files it reads or plays. Screens are the stages a harness enters.
targets=(
  "archive:engine/archiver.cpp"
  "enemy:action/enemy.cpp @action/stage_act.cpp"
  "event_lines:ui/chat.cpp ui/text.cpp @story/stage_event.cpp"
  "font:platform/glyph.cpp engine/font_tex.cpp ui/text.cpp"
  "icon:platform/icon.cpp"
  "item:puzzle/item.cpp @puzzle/stage_pzl.cpp @action/stage_act.cpp"
  "keylog:engine/input.cpp @puzzle/stage_pzl.cpp"
  "map:game/map_data.cpp @puzzle/stage_pzl.cpp @action/stage_act.cpp"
  "music:engine/music.cpp platform/audio.cpp game/sound_front.cpp"
  "placement:game/event.cpp @puzzle/stage_pzl.cpp"
  "player:puzzle/player_pzl.cpp action/player.cpp @puzzle/stage_pzl.cpp @action/stage_act.cpp"
  "png:platform/png.cpp platform/texture_loader.cpp engine/texture.cpp"
  "save:game/save_data.cpp @story/stage_title.cpp @story/title_options.cpp @story/stage_select.cpp"
  "settings:game/config.cpp platform/profile.cpp"
  "sound:engine/sound.cpp platform/audio.cpp"
  "stage_act:action/map_chip_act.cpp @action/stage_act.cpp"
  "stage_pzl:puzzle/map_chip.cpp @puzzle/stage_pzl.cpp"
  "table:engine/table.cpp"
)

status=0
printf '%-12s %-30s %8s %8s\n' harness file regions covered
for entry in "${targets[@]}"; do
  name=${entry%%:*}
  files=${entry#*:}
  bin=$build/fuzz/fuzz_$name
  [ -x "$bin" ] || { echo "$name: no harness at $bin" >&2; status=1; continue; }
  dirs=()
  for d in "$corpus/$name" "$seeds/$name"; do [ -d "$d" ] && dirs+=("$d"); done
  # The sound harnesses choose their audio driver themselves; the others run headless.
  (cd "$out" && LLVM_PROFILE_FILE="$out/$name-%p.profraw" SDL_VIDEODRIVER=offscreen \
    "$bin" "${dirs[@]}" -runs=0 -timeout=30 -rss_limit_mb=4096 >"$out/$name.log" 2>&1) || {
    echo "$name: the corpus run failed, see $out/$name.log" >&2
    status=1
  }
  "$llvm/llvm-profdata" merge -sparse "$out/$name"-*.profraw -o "$out/$name.profdata"
  # clang builds compile each source through the CP932 filter (cmake/clang_cp932.sh),
  # so a source's own regions are those of its filtered copy.
  report=$("$llvm/llvm-cov" report "$bin" -instr-profile="$out/$name.profdata")
  for f in $files; do
    screen=0
    [ "${f:0:1}" = "@" ] && screen=1 && f=${f#@}
    line=$(grep -E "(^|/)$f(\.o\.cp932\.ii)? " <<<"$report" | head -1) || true
    regions=$(awk '{print $2}' <<<"$line")
    cover=$(awk '{print $4}' <<<"$line")
    mark=""
    if [ "$screen" = 1 ]; then
      mark="*"
      if [ -z "$cover" ] || awk -v c="${cover%\%}" -v f="$floor" 'BEGIN { exit !(c < f) }'; then
        mark="* under $floor%"
        status=1
      fi
    fi
    printf '%-12s %-30s %8s %8s %s\n' "$name" "$f" "${regions:-?}" "${cover:-?}" "$mark"
  done
done
echo "(* a screen the harness plays: at least $floor% of its regions)"
exit $status
