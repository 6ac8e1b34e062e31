#!/bin/bash
# SPDX-License-Identifier: MIT
# lintian on the package in DEB_DIR: no error, no warning and no informational tag, each finding
# that does not apply overridden in the package with its reason (packaging/lintian-overrides).
# Then the hardening lintian does not look at: the stack protector of the packaged program and
# service.
#   package_lintian.sh DEB_DIR
set -euo pipefail

debs=("$1"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: not one package in $1: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (package lintian)" >&2; exit 1; }

# lintian refuses root unless told; the package is only read.
if ! lintian --allow-root --display-info --fail-on error,warning,info "$deb"; then
    echo "FAIL: lintian has findings on $(basename "$deb")" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
executables=(./usr/bin/dialsentry ./usr/bin/dialsentryctl ./usr/libexec/dialsentry/dialsentryd)
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" "${executables[@]}"
for executable in "${executables[@]}"; do
    # grep reads nm's whole output: with -q it could stop early, nm die of SIGPIPE, and pipefail
    # call that a failure.
    nm -D --undefined-only "$work/$executable" | grep -w __stack_chk_fail >/dev/null ||
        { echo "FAIL: the packaged ${executable#./} has no stack protector" >&2; exit 1; }
done
echo "PASS: lintian finds nothing; the program, the service and dialsentryctl are built with a stack protector"
