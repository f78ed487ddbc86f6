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
# The benchmark programs, each with what it runs under (the event viewer's under a session bus
# of its own), as bench/CMakeLists.txt lists them. Only these are built, not the tests.
programs="$build/bench/programs.txt"
mapfile -t lines < <(grep -v '^$' "$programs" 2>/dev/null || true)
if [ "${#lines[@]}" -eq 0 ]; then
  echo "error: no benchmarks listed in $programs" >&2
  exit 1
fi
targets=()
for line in "${lines[@]}"; do
  targets+=("${line%% *}")
done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# Benchmarks that draw with Qt need no screen.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# Each benchmark (with all its sizes) runs in a process of its own, as it did when every file
# was a program: what one leaves behind in the heap does not change the next one's figures.
escape() { sed 's/[][\.*^$+?(){}|]/\\&/g'; }
for line in "${lines[@]}"; do
  read -r -a words <<<"$line"
  program="$build/bin/${words[0]}"
  launcher=("${words[@]:1}")
  mapfile -t names < <("$program" --benchmark_list_tests "$@" 2>/dev/null)
  mapfile -t families < <(printf '%s\n' "${names[@]}" | sed '/^$/d; s,/.*,,' | awk '!seen[$0]++')
  for family in "${families[@]}"; do
    pattern="$(printf '%s\n' "${names[@]}" | grep -E "^$(printf '%s' "$family" | escape)(/|\$)" | escape | paste -sd '|')"
    echo "== ${words[0]} $family"
    "${launcher[@]}" "$program" "$@" --benchmark_filter="^($pattern)\$"
  done
done
