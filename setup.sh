#!/usr/bin/env bash
# Set up, build and then play or test Quillmere on Debian 12.
#   bash setup.sh play   install what is missing, build, start build/game/quillmere
#   bash setup.sh test   install what is missing, build, run the whole test suite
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
  lame sox xvfb xauth xdotool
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
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j "$jobs"
}

install_missing

case "$mode" in
  play)
    build build
    exec build/game/quillmere "${@:2}"
    ;;
  test)
    build build
    status=0
    (cd build && ctest --output-on-failure -j "$jobs") || status=1
    # The same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer,
    # with leak checking.
    build build-asan -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF -DQM_BUILD_GAMEDATA=OFF
    suppressions=$PWD/tests/lsan.supp
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        LSAN_OPTIONS=suppressions=$suppressions \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j "$jobs") || status=1
    exit $status
    ;;
  *)
    echo "usage: bash setup.sh play|test" >&2
    exit 2
    ;;
esac
