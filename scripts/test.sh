#!/usr/bin/env bash
# Builds everything in Debug with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="${KORVALIN_TEST_BUILD_DIR:-$root/build/test}"
jobs="${KORVALIN_JOBS:-$(nproc)}"

# Qt stays in the hosts: no core library may include a Qt header.
if grep -rIl --include='*.h' --include='*.cpp' -E '^#include <Q' "$root" \
     --exclude-dir=build --exclude-dir=.git | grep -v -E '/ui/' ; then
  echo "error: Qt header included outside a ui/ host" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DKORVALIN_SANITIZE=ON -DKORVALIN_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export XDG_CONFIG_HOME="$build/xdg-config"
mkdir -p "$XDG_CONFIG_HOME"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
