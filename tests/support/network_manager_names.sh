# SPDX-License-Identifier: MIT
# Sourced by the shell tests and benchmarks that drive NetworkManager or its mock: NetworkManager's
# D-Bus names read from the program's own header, and the mock's from the tests' header of it, so
# that a script calls what the program and the C++ tests call. Each
#   inline const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
# of either file (over one line or two) becomes a shell variable: nm_manager_path. A declaration
# that cannot be read so, or a name that both give, ends the sourcing script.
[[ -v nm_service ]] && return # read already, by another file the script sources
network_manager_names_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# read_network_manager_names HEADER: its names, as nm_ variables.
read_network_manager_names() {
    local header=$1 name value read=0 declared
    declared=$(grep -c 'const QString k' "$header")
    while IFS=$'\t' read -r name value; do
        name=$(sed -E 's/^k//; s/([a-z0-9])([A-Z])/\1_\2/g' <<<"$name" | tr '[:upper:]' '[:lower:]')
        if [[ -v nm_$name ]]; then
            echo "network_manager_names.sh: nm_$name is named twice ($header)" >&2
            exit 1
        fi
        printf -v "nm_$name" '%s' "$value"
        read=$((read + 1))
    done < <(awk '
        /const QString k/ { text = "" }
        /const QString k/, /;/ {
            text = text $0
            if (text ~ /;/ && match(text, /QString k[A-Za-z0-9]+/)) {
                name = substr(text, RSTART + 8, RLENGTH - 8)
                if (match(text, /QStringLiteral\("[^"]*"\)/))
                    print name "\t" substr(text, RSTART + 16, RLENGTH - 18)
            }
        }' "$header")
    if ((read != declared)); then
        echo "network_manager_names.sh: read $read of the $declared names of $header" >&2
        exit 1
    fi
}
read_network_manager_names "$network_manager_names_dir/src/core/platform/linux/nm_dbus_names.h"
read_network_manager_names "$network_manager_names_dir/tests/platform/network_manager_mock_names.h"
