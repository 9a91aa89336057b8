#!/usr/bin/env bash
# Compiler launcher for clang builds: clang has no CP932 execution character set, so
# each source is preprocessed, its string literals are turned into CP932 escapes by
# the filter, and the result is compiled. Dependency flags go to the preprocessing
# step, so the build still sees every header.
#   clang_cp932.sh FILTER COMPILER ARGS...
set -euo pipefail
filter=$1
shift
compiler=$1
shift

args=("$@")
object=""
source=""
compiling=0
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    -o) object=${args[$((i + 1))]} ;;
    -c) compiling=1 ;;
    *.cpp | *.cc | *.cxx) source=${args[$i]} ;;
  esac
done
if [ $compiling -eq 0 ] || [ -z "$object" ] || [ -z "$source" ]; then
  exec "$compiler" "$@"
fi

preprocessed="$object.pp.ii"
filtered="$object.cp932.ii"
trap 'rm -f "$preprocessed" "$filtered"' EXIT

pre=()
compile=()
for ((i = 0; i < ${#args[@]}; i++)); do
  a=${args[$i]}
  case "$a" in
    -o)
      pre+=(-o "$preprocessed")
      compile+=(-o "$object")
      i=$((i + 1))
      ;;
    -c) compile+=(-c) ;;
    -MD | -MMD) pre+=("$a") ;;
    -MT | -MF | -MQ)
      pre+=("$a" "${args[$((i + 1))]}")
      i=$((i + 1))
      ;;
    "$source")
      pre+=("$a")
      compile+=(-x c++-cpp-output "$filtered")
      ;;
    *)
      pre+=("$a")
      compile+=("$a")
      ;;
  esac
done

"$compiler" -E "${pre[@]}"
"$filter" <"$preprocessed" >"$filtered"
"$compiler" -Wno-unused-command-line-argument "${compile[@]}"
