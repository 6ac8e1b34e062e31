#!/usr/bin/env bash
# Builds and runs the NetworkManager tick benchmark (bench/nm_tick_bench.cpp): one watch tick of
# Dialsentry beside one run of `nmcli -t -f NAME connection show --active`, both against
# python3-dbusmock's NetworkManager on a private bus that the benchmark starts and stops itself.
#
# nmcli comes from Debian's network-manager package. When it is not installed, the package and
# libnm0 are only unpacked into build-bench/nmcli, never installed: installing network-manager
# would start and enable the NetworkManager daemon, which this benchmark neither needs nor wants.
# Extra arguments go to the benchmark (for example --benchmark_repetitions=5).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIALSENTRY_BENCH=ON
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
XDG_RUNTIME_DIR="$runtime" build-bench/bench/nm_tick_bench "$@"
