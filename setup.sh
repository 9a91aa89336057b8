#!/usr/bin/env bash
# Set up, build and then play or test Quillmere on Debian 12.
#   bash setup.sh play [OPTIONS]  install what is missing, build the game and its data,
#                                 start build/game/quillmere with OPTIONS (-f, -w W -h H)
#   bash setup.sh test   install what is missing, build, run the whole test suite
#                        (and every fuzz harness for a short while)
#   bash setup.sh fuzz [SECONDS]  build the fuzz harnesses, run each SECONDS (600)
#   bash setup.sh fuzz --coverage what each harness's kept corpus reaches of its files
#   bash setup.sh soak MINUTES    play the game headless through every stage, MINUTES long
# Safe to run again: installed packages and up-to-date builds are left alone.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-play}
jobs=$(nproc)

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev libfontconfig-dev libpng-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-vlgothic
  lame sox xvfb xauth xdotool xfonts-base libx11-dev
  clang libclang-rt-14-dev llvm-14
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  # Configured on every run with the options given now: a folder first made with
  # other options gets these, and cmake leaves an unchanged build alone.
  cmake -S . -B "$dir" -G Ninja -DQM_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
}

# The libFuzzer harnesses of tests/fuzz, built with clang into build-fuzz/.
build_fuzz() {
  build build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
}

# Runs every harness for SECONDS, PARALLEL at a time, each on its corpus (kept in
# build-fuzz/fuzz/corpus between runs) and its seeds. Fails on any crash, leak,
# timeout (5 s) or allocation over 1 GB; what it found goes to build-fuzz/fuzz/artifacts.
run_fuzz() {  # run_fuzz SECONDS PARALLEL
  local seconds=$1 parallel=$2 dir=build-fuzz/fuzz
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/logs"
  local symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
  [ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
  export UBSAN_OPTIONS=print_stacktrace=1
  local names=()
  for h in "$dir"/fuzz_*; do names+=("$(basename "$h")"); done
  printf '%s\n' "${names[@]}" | xargs -P "$parallel" -I{} bash -c '
    d=$0; s=$1; h=$2; n=${h#fuzz_}
    mkdir -p "$d/corpus/$n"
    dict=(); [ -f "$d/dicts/$n.dict" ] && dict=(-dict="$d/dicts/$n.dict")
    "$d/$h" "$d/corpus/$n" "$d/seeds/$n" "${dict[@]}" -max_total_time="$s" -timeout=5 \
      -rss_limit_mb=1024 -malloc_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$d/artifacts/$n-" >"$d/logs/$n.log" 2>&1
    echo $? >"$d/logs/$n.status"' "$dir" "$seconds" {}
  local status=0
  printf '%-14s %8s %10s %8s  %s\n' harness status execs corpus result
  for h in "${names[@]}"; do
    local n=${h#fuzz_} rc execs files
    rc=$(cat "$dir/logs/$n.status" 2>/dev/null || echo 1)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$n.log" | tail -1)
    files=$(find "$dir/corpus/$n" -type f | wc -l)
    if [ "$rc" -eq 0 ]; then
      printf '%-14s %8s %10s %8s  %s\n' "$n" ok "${execs:-?}" "$files" clean
    else
      printf '%-14s %8s %10s %8s  %s\n' "$n" "$rc" "${execs:-?}" "$files" \
        "$(grep -m1 -E 'ERROR: |SUMMARY: ' "$dir/logs/$n.log" || echo "see $dir/logs/$n.log")"
      status=1
    fi
  done
  return $status
}

install_missing

case "$mode" in
  play)
    # Only what playing needs: the game, the package tool and the demo data. The tests
    # and benchmarks are the test mode's, which builds them in the same folder.
    [ -f build/build.ninja ] || cmake -S . -B build -G Ninja
    targets=(quillmere quillmere-pack)
    grep -q '^build gamedata:' build/build.ninja && targets+=(gamedata)
    cmake --build build -j "$jobs" -t "${targets[@]}"
    # Started in its own folder, the game writes its report.txt beside its settings
    # and saves.
    cd build/game
    exec ./quillmere "${@:2}"
    ;;
  test)
    build build -DQM_BUILD_TESTS=ON
    status=0
    (cd build && ctest --no-tests=error --output-on-failure -j "$jobs") || status=1
    # The same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-asan -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF -DQM_BUILD_GAMEDATA=OFF
    suppressions=$PWD/tests/lsan.supp
    # The sanitizer runtime guesses the size of a dynamic TLS block from what lies before
    # it (a header of older C libraries); on Debian 12 the guess can read garbage and the
    # leak check crashes at exit ("Tracer caught signal 11", Mesa's driver holds such
    # blocks). Without that tracking the check scans static TLS only.
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
        LSAN_OPTIONS=suppressions=$suppressions \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --no-tests=error --output-on-failure -j "$jobs") || status=1
    # Every reader of outside bytes under libFuzzer for a short while: a reader that
    # crashes on its own corpus fails here.
    build_fuzz
    run_fuzz 20 "$jobs" || status=1
    exit $status
    ;;
  fuzz)
    if [ "${2:-}" = "--coverage" ]; then
      # The same harnesses built for source coverage (no sanitizers), run once over the
      # corpus the fuzz runs kept and the seeds.
      build build-fuzz-cov -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON \
        -DQM_FUZZ_COVERAGE=ON -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
      bash tests/fuzz/coverage.sh build-fuzz-cov build-fuzz/fuzz/corpus build-fuzz-cov/fuzz/seeds
      exit $?
    fi
    build_fuzz
    run_fuzz "${2:-600}" "${QM_FUZZ_JOBS:-4}"
    ;;
  soak)
    [ -n "${2:-}" ] || { echo "usage: bash setup.sh soak MINUTES" >&2; exit 2; }
    build build
    LP_NUM_THREADS=${LP_NUM_THREADS:-4} build/bench/bench_soak "$2" | tee build/soak.log
    ;;
  *)
    echo "usage: bash setup.sh play|test|fuzz [SECONDS|--coverage]|soak MINUTES" >&2
    exit 2
    ;;
esac
