#!/usr/bin/env bash
# Fails when a layer includes a header of a layer below it.
# Order, top to bottom: platform engine game ui puzzle story action.
set -u
root=${1:-.}
layers=(platform engine game ui puzzle story action)
status=0
for i in "${!layers[@]}"; do
  layer=${layers[$i]}
  below=("${layers[@]:$((i + 1))}")
  [ ${#below[@]} -eq 0 ] && continue
  pattern=$(IFS='|'; echo "${below[*]}")
  hits=$(grep -rnE "^#include \"(${pattern})/" "$root/$layer" 2>/dev/null)
  if [ -n "$hits" ]; then
    echo "$layer includes a layer below it:"
    echo "$hits"
    status=1
  fi
done
# Only the platform layer talks to the system libraries.
hits=$(grep -rnE '^#include <(SDL|GL/|ft2build|freetype|fontconfig|iconv|png)' "$root"/{engine,game,ui,puzzle,story,action,main} 2>/dev/null)
if [ -n "$hits" ]; then
  echo "system library headers outside platform/:"
  echo "$hits"
  status=1
fi
[ $status -eq 0 ] && echo "layer includes: ok"
exit $status
