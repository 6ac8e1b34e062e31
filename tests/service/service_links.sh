#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd runs where no display exists: it links Qt Core and Qt DBus, and neither Qt Gui nor
# Qt Widgets nor any library of X, Wayland or OpenGL, directly (readelf -d) or through the
# libraries it loads (ldd).
#
# Usage: service_links.sh DIALSENTRYD
set -euo pipefail
dialsentryd=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in readelf ldd; do command -v "$tool" >/dev/null || fail "$tool is missing (binutils, libc-bin)"; done

readonly window_system='^(libQt6(Gui|Widgets|OpenGL|XcbQpa|WaylandClient)|libX|libxcb|libxkb|libwayland|libGL|libEGL|libOpenGL|libGLX)'
direct=$(readelf -d "$dialsentryd" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
loaded=$(ldd "$dialsentryd" | awk '{ print $1 }')
for needed in libQt6Core.so.6 libQt6DBus.so.6 libsystemd.so.0; do
    grep -qxF "$needed" <<<"$direct" || fail "dialsentryd does not link $needed: $direct"
done
if grep -E "$window_system" <<<"$direct"; then fail "dialsentryd links the libraries above"; fi
if grep -E "$window_system" <<<"$loaded"; then fail "dialsentryd loads the libraries above"; fi
echo "PASS: dialsentryd links" $direct "and loads nothing of a window system"
