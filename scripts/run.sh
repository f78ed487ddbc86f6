#!/usr/bin/env bash
# Builds Korvalin in Release and starts it on the shipped default library and simulated network.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="${KORVALIN_RUN_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVALIN_BUILD_BENCH=OFF
# The designer brings comms and the default library with it.
cmake --build "$build" -j "$(nproc)" --target Korvalin
exec "$build/bin/Korvalin" "$@"
