#!/usr/bin/env bash
# Builds everything in Debug with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="${KORVALIN_TEST_BUILD_DIR:-$root/build/test}"
jobs="${KORVALIN_JOBS:-$(nproc)}"
# The tests mostly wait (on child programs, sockets and timers) rather than compute, so the
# test step runs four times as many at once as the build.
test_jobs="${KORVALIN_TEST_JOBS:-$((jobs * 4))}"

# Qt stays in the hosts: no core library may include a Qt header.
if grep -rIl --include='*.h' --include='*.cpp' -E '^#include <Q' "$root" \
     --exclude-dir=build --exclude-dir=.git | grep -v -E '/ui/' ; then
  echo "error: Qt header included outside a ui/ host" >&2
  exit 1
fi

# The sanitized build is compiled by clang: it writes instrumented code in about half the time
# GCC takes, and its UndefinedBehaviorSanitizer also checks conversions from floating point.
# Each library compiles in batches (see KORVALIN_UNITY_BUILD).
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_BUILD_TYPE=Debug -DKORVALIN_SANITIZE=ON -DKORVALIN_BUILD_BENCH=ON -DKORVALIN_UNITY_BUILD=ON
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export XDG_CONFIG_HOME="$build/xdg-config"
mkdir -p "$XDG_CONFIG_HOME"
cd "$build"
status=0
ctest --output-on-failure -j "$test_jobs" --timeout 300 | tee "$build/ctest.log" || status=$?
# The ten slowest tests, from the lines "  12/700 Test  #34: Name ....   Passed    3.21 sec".
# The last step reads all its input: a reader that stops early would end sort with SIGPIPE,
# which pipefail turns into a failed run.
echo "Ten slowest tests:"
sed -n -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 s  \1/p' "$build/ctest.log" |
  sort -rn | sed -n '1,10p'
exit "$status"
