#!/bin/bash
# SPDX-License-Identifier: MIT
# The AppStream record and the desktop entries, judged by the desktop's own validators. Any issue
# fails, down to appstreamcli's informational ones (a missing content rating is one) and
# desktop-file-validate's hints (an additional category without the main one it belongs to is
# one); only appstreamcli's pedantic notes pass, as its id keeps the capitals of the maker's name.
#   desktop_metadata.sh METAINFO DESKTOP_ENTRY...
set -euo pipefail

metainfo=$1
shift
for tool in appstreamcli desktop-file-validate; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is missing (packages appstream desktop-file-utils)" >&2; exit 1; }
done

failed=0
appstreamcli validate --no-net --strict --explain "$metainfo" || failed=1
for entry in "$@"; do
    findings=$(desktop-file-validate "$entry" 2>&1) || true
    if [[ -n $findings ]]; then
        echo "$findings"
        failed=1
    fi
done
((failed == 0)) || { echo "FAIL: the validators above have findings" >&2; exit 1; }
echo "PASS: $(basename "$metainfo") and $# desktop entries validate"
