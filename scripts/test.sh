#!/usr/bin/env bash
# Builds everything in Debug with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="${KORVALIN_TEST_BUILD_DIR:-$root/build/test}"
jobs="${KORVALIN_JOBS:-$(nproc)}"
# The tests mostly wait (on child programs, sockets and timers) rather than compute, so the
# test step may run four times as many at once as the build; but it starts no further test
# while the machine's load is above twice its cores, so that a machine busy with other work
# runs the suite more slowly rather than starving the tests of the time they wait for.
test_jobs="${KORVALIN_TEST_JOBS:-$((jobs * 4))}"
test_load="${KORVALIN_TEST_LOAD:-$(($(nproc) * 2))}"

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
  -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_BUILD_TYPE=Debug -DKORVALIN_SANITIZE=ON -DKORVALIN_BUILD_BENCH=ON -DKORVALIN_UNITY_BUILD=ON
cmake --build "$build" -j "$jobs"

# Each test's home, user folders and Qt platform are the build's (KORVALIN_TEST_MACHINE).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
cd "$build"
home_mark="$build/home-before-tests"
touch "$home_mark"
status=0
ctest --output-on-failure -j "$test_jobs" --test-load "$test_load" --timeout 300 | tee "$build/ctest.log" || status=$?

# A test run leaves the user's home as it found it: no profile, bus service file or database of a
# test outside the build. The sources, the build and the compiler's cache may lie under the home.
if [[ -n "${HOME:-}" && -d "$HOME" ]]; then
  changed="$(find "$HOME" -xdev \( -path "$root" -o -path "$build" -o -path "$HOME/.cache/ccache" \) -prune \
               -o -newer "$home_mark" ! -type d -print 2>/dev/null | sed -n '1,20p')"
  if [[ -n "$changed" ]]; then
    echo "error: the tests wrote into the home folder $HOME:" >&2
    echo "$changed" >&2
    status=1
  fi
fi
# The ten slowest tests, from the lines "  12/700 Test  #34: Name ....   Passed    3.21 sec".
# The last step reads all its input: a reader that stops early would end sort with SIGPIPE,
# which pipefail turns into a failed run.
echo "Ten slowest tests:"
sed -n -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 s  \1/p' "$build/ctest.log" |
  sort -rn | sed -n '1,10p'
exit "$status"
