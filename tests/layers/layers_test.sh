#!/bin/bash
# SPDX-License-Identifier: MIT
# The layer check passes on the program's own tree, and finds each include of a header of a
# layer above in a small tree of its own: one legal include and three faults.
set -u
check="$(dirname "$0")/layers.py"
src="$1"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

python3 "$check" "$src" || fail "the program's own tree has includes across its layers"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for folder in core/guard shell/window service view ctl app; do mkdir -p "$tree/$folder"; done
touch "$tree/core/guard/watch.h" "$tree/shell/window/frm_main.h" "$tree/service/guard_service.h"

# including file | header | fault expected
while IFS='|' read -r file header expected; do
    rm -f "$tree"/*/*.cpp "$tree"/*/*/*.cpp
    echo "#include \"$header\"" >"$tree/$file"
    python3 "$check" "$tree" >"$tree/out"
    result=$?
    if [ "$expected" = yes ] && { [ $result -ne 1 ] || ! grep -qF "$header" "$tree/out"; }; then
        fail "$file including $header is not found as a fault"
    elif [ "$expected" = no ] && [ $result -ne 0 ]; then
        fail "$file including $header is taken for a fault: $(cat "$tree/out")"
    fi
done <<'CASES'
shell/window/tray.cpp|guard/watch.h|no
core/guard/watch.cpp|window/frm_main.h|yes
service/main.cpp|window/frm_main.h|yes
view/service_guard.cpp|guard_service.h|yes
CASES
exit $failed
