#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the NetworkManager benchmark (bench/nm_tick_bench.cpp): one tick of Dialsentry's
# guard beside one run of `nmcli -t -f NAME connection show --active`, and the time from an
# activation to the guard's DeactivateConnection, all against python3-dbusmock's NetworkManager
# on a private bus that the benchmark starts and stops itself.
#
# nmcli comes from Debian's network-manager package. When it is not installed, the package and
# libnm0 are only unpacked into build-bench/nmcli, never installed: installing network-manager
# would start and enable the NetworkManager daemon, which this benchmark neither needs nor wants.
# Arguments go to the benchmark; without any, five repetitions of each case are run in turns, so
# that the tick and nmcli are measured side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIALSENTRY_TESTS=ON \
    -DDIALSENTRY_BENCH=ON
cmake --build build-bench --target nm_tick_bench

if ! command -v nmcli >/dev/null; then
    unpacked="$PWD/build-bench/nmcli"
    if [ ! -x "$unpacked/usr/bin/nmcli" ]; then
        mkdir -p "$unpacked/debs"
        (cd "$unpacked/debs" && apt-get download network-manager libnm0)
        for deb in "$unpacked"/debs/*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
    fi
    export PATH="$unpacked/usr/bin:$PATH"
    export LD_LIBRARY_PATH="$unpacked/usr/lib/$(g++ -print-multiarch)"
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
[ $# -gt 0 ] || set -- --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
XDG_RUNTIME_DIR="$runtime" build-bench/bench/nm_tick_bench "$@"
