#!/usr/bin/env bash
# Lists the functions our libraries define that no program calls: every function defined outside
# tests/ and bench/ that the linker drops from every program, split into those tests or
# benchmarks call by name and the rest.
#
# The programs (the designer, the loader, Chronik, comms, the encoder and the tools the build
# runs to make the shipped files) are linked in their own build (build/scan) with each function
# in a section of its own and unreferenced sections dropped, so a function kept in a program is
# one a path from its main (or a virtual table it keeps) reaches. What tests and benchmarks use
# is read from the objects of the test build (build/test, built first).
#
#   bash scripts/unused-functions.sh            # the counts, then the list by library
#   KORVALIN_JOBS=4 bash scripts/unused-functions.sh
#
# Inline functions that nothing uses are never compiled into any object, so they are not seen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVALIN_SCAN_BUILD_DIR:-$root/build/scan}"
tests="${KORVALIN_TEST_BUILD_DIR:-$root/build/test}"
jobs="${KORVALIN_JOBS:-4}"

if [ ! -d "$tests/tests" ]; then
  echo "unused-functions: no test build in $tests; build it first (see README.md)" >&2
  exit 1
fi

compiler=()
if command -v clang++-16 >/dev/null; then
  compiler=(-DCMAKE_CXX_COMPILER=clang++-16)
fi
cmake -S "$root" -B "$build" -G Ninja "${compiler[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections" -DCMAKE_EXE_LINKER_FLAGS="-Wl,--gc-sections" \
  -DKORVALIN_SANITIZE=OFF -DKORVALIN_BUILD_BENCH=OFF -DKORVALIN_UNITY_BUILD=ON >/dev/null

# Every executable the source folders make (not a test's or a benchmark's).
mapfile -t programs < <(cd "$root" && find . -name CMakeLists.txt ! -path './build/*' ! -path './tests/*' \
  ! -path './bench/*' -exec grep -ho 'add_executable([A-Za-z0-9_]*' {} + | sed 's/add_executable(//' | sort -u)
cmake --build "$build" -j "$jobs" --target "${programs[@]}" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Our own functions by name (the variants of a constructor or destructor are one), leaving out
# what the compiler and Qt's moc make: lambdas, thunks, local helpers of a file, the standard
# library's templates made for our types (their names begin with our return type), moc's calls.
ours() {
  c++filt | sed -n 's/^[0-9a-f]* *[TW] //p' | grep '^korvalin::' | grep -v '^korvalin::[^(]* std::' |
    grep -v -e '{lambda' -e '::\$_' -e '^non-virtual thunk' -e '^virtual thunk' -e 'anonymous namespace' \
      -e 'qt_static_metacall' -e 'qobject_cast<' |
    sort -u
}

# Defined by the libraries of the source folders (not the test helpers' libraries).
find "$build" -name 'libkorvalin_*.a' ! -path '*/tests/*' ! -path '*/bench/*' | while read -r lib; do
  folder="${lib#"$build"/}"
  folder="${folder%/*}"
  nm --defined-only "$lib" 2>/dev/null | ours | sed "s|^|$folder\t|"
done | sort -t$'\t' -k2 -u >"$work/defined"

for p in "${programs[@]}"; do
  nm --defined-only "$build/bin/$p" 2>/dev/null | ours
done | sort -u >"$work/kept"

# Used by tests and benchmarks: named by their objects, defined there or not.
find "$tests/tests" "$tests/bench" -name '*.o' 2>/dev/null | xargs -r nm 2>/dev/null | c++filt |
  sed -n 's/^[0-9a-f ]* [TWU] //p' | grep '^korvalin::' | sort -u >"$work/tested"

awk -F'\t' 'NR == FNR { kept[$0] = 1; next } !($2 in kept)' "$work/kept" "$work/defined" >"$work/unused"
awk -F'\t' 'NR == FNR { tested[$0] = 1; next } { print ($2 in tested ? "tests" : "none") "\t" $0 }' \
  "$work/tested" "$work/unused" | sort -t$'\t' -k1,1 -k2,2 -k3,3 >"$work/classified"

# A function "named by tests" is called by name from a test or benchmark; the others are reached
# by tests only through another function or a virtual call, or by nothing.
total=$(wc -l <"$work/unused")
only_tests=$(grep -c '^tests' "$work/classified" || true)
echo "programs: ${programs[*]}"
echo "functions no program calls: $total ($only_tests named by tests or benchmarks, $((total - only_tests)) not named by them)"
awk -F'\t' '{ if ($2 != folder) { folder = $2; print "\n" folder ":" } print "  [" $1 "] " $3 }' "$work/classified"
