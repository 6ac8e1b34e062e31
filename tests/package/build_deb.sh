#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from the build tree into OUT_DIR, emptied first, for the package tests
# that share it. The build tree's own package (cpack there) stays as it was.
#   build_deb.sh BUILD_DIR OUT_DIR
set -euo pipefail

build=$1
out=$2

[[ -f $build/CPackConfig.cmake ]] || { echo "FAIL: $build has no CPackConfig.cmake" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
fi
ls "$out"/*.deb
