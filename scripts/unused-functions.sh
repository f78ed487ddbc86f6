#!/usr/bin/env bash
# Lists the functions our libraries define that no program calls: every function defined outside
# tests/ and bench/ that the linker drops from every program, split into those tests or
# benchmarks call by name, those reached only through such a function, and those nothing reaches.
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

# Who refers to whom inside the libraries: each function (and each virtual table) sits in a
# section of its own, so a relocation section names the referring symbol and its entries the
# symbols referred to. A function that tests do not name may still be a private step of one they
# do (a list's linking helper, a vector's growth moving its elements): it is reached through
# tests when a chain of such references leads to it from a function the tests name.
find "$build" -name 'libkorvalin_*.a' ! -path '*/tests/*' ! -path '*/bench/*' -exec readelf -rW {} + 2>/dev/null |
  awk '/^Relocation section / { from = $3; gsub(/\047/, "", from)
                                 if (from ~ /^\.rela\.(debug|eh_frame)/ || from !~ /_Z/) { from = ""; next }
                                 sub(/^[^_]*\./, "", from); sub(/^.*\._Z/, "_Z", from); next }
       from != "" && NF >= 5 && $5 ~ /_Z/ { to = $5; sub(/^\.text\./, "", to); print from "\t" to }' |
  sort -u | c++filt >"$work/refers"
find "$tests/tests" "$tests/bench" -name '*.o' 2>/dev/null | xargs -r nm 2>/dev/null | c++filt |
  sed -n 's/^[0-9a-f ]* [TWU] //p' | sort -u >"$work/named-anything"
awk -F'\t' 'FILENAME == ARGV[1] { reached[$0] = 1; next }
             { from[++n] = $1; to[n] = $2 }
             END { do { grew = 0
                        for (i = 1; i <= n; ++i)
                          if ((from[i] in reached) && !(to[i] in reached)) { reached[to[i]] = 1; grew = 1 }
                      } while (grew)
                   for (r in reached) print r }' "$work/named-anything" "$work/refers" | sort -u >"$work/reached"

awk -F'\t' 'FILENAME == ARGV[1] { tested[$0] = 1; next }
             FILENAME == ARGV[2] { reached[$0] = 1; next }
             { print ($2 in tested ? "tests" : $2 in reached ? "through tests" : "none") "\t" $0 }' \
  "$work/tested" "$work/reached" "$work/unused" | sort -t$'\t' -k1,1 -k2,2 -k3,3 >"$work/classified"

# A function "named by tests" is called by name from a test or benchmark; one "reached through
# tests" only from functions they call (or virtual tables their objects use); the others by
# nothing at all.
total=$(wc -l <"$work/unused")
only_tests=$(grep -c $'^tests\t' "$work/classified" || true)
through=$(grep -c $'^through tests\t' "$work/classified" || true)
echo "programs: ${programs[*]}"
echo "functions no program calls: $total ($only_tests named by tests or benchmarks, $through reached by tests only" \
  "through those, $((total - only_tests - through)) reached by nothing)"
awk -F'\t' '{ if ($2 != folder) { folder = $2; print "\n" folder ":" } print "  [" $1 "] " $3 }' "$work/classified"
