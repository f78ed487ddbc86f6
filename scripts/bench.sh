#!/usr/bin/env bash
# Builds Release without sanitizers and runs every benchmark: the figures of the program's own
# speed (the test build's benchmarks run under AddressSanitizer and say little about it).
# Extra words go to every benchmark, e.g. --benchmark_filter=Read or --benchmark_min_time=0.5.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="${KORVALIN_BENCH_BUILD_DIR:-$root/build/rel}"
jobs="${KORVALIN_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DKORVALIN_SANITIZE=OFF -DKORVALIN_BUILD_BENCH=ON -DKORVALIN_BUILD_UI=ON
# Only the benchmarks (and what they need), not the tests.
mapfile -t benches < <(ninja -C "$build" -t targets all | sed -n 's/^\(bench_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
if [ "${#benches[@]}" -eq 0 ]; then
  echo "error: no benchmarks found in $build" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs" --target "${benches[@]}"
# Benchmarks that draw with Qt need no screen.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for bench in "${benches[@]}"; do
  echo "== $bench"
  "$build/bin/$bench" "$@"
done
