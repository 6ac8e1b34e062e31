# SPDX-License-Identifier: MIT
# Sourced first by every end-to-end test script, for what each needs around its checks:
# - $work, a temporary folder of the test's own, and the array children: every process the test
#   starts in the background goes in there. On the way out (the end of the script, or INT or TERM,
#   which end it with status 1) each is let go if it was stopped (SIGCONT), ended (SIGTERM, the
#   latest first) and waited for, and $work goes, read-only folders included. The array isolated
#   holds the processes that only SIGKILL ends: unshare ignores SIGTERM while it waits for the
#   namespace it made.
# - fail MESSAGE: says FAIL and why, shows the last lines of every log in $work (*.log), and ends
#   the test with status 1.
# - wait_until (wait_until.sh), require_tools, write_open_bus_config (open_bus_config.sh) and
#   start_bus, below.
# Sourced again by a second helper of the same test, it changes nothing.
[[ -v e2e_harness_sourced ]] && return
readonly e2e_harness_sourced=1
source "$(dirname "${BASH_SOURCE[0]}")/wait_until.sh"
source "$(dirname "${BASH_SOURCE[0]}")/open_bus_config.sh"

work=$(mktemp -d)
children=()
isolated=()

stop_everything() {
    local i
    for i in "${isolated[@]}"; do kill -KILL "$i" 2>/dev/null || true; done
    for i in "${children[@]}"; do kill -CONT "$i" 2>/dev/null || true; done
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do kill "${children[i]}" 2>/dev/null || true; done
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do wait "${children[i]}" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap stop_everything EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$work"/*.log; do
        [[ -s $log ]] || continue
        echo "--- $(basename "$log")" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

# The Debian package that brings each tool a test may ask for.
declare -A package_of=(
    [Xvfb]=xvfb [trayer]=trayer [xdotool]=xdotool [xwininfo]=x11-utils [xprop]=x11-utils
    [import]=imagemagick [compare]=imagemagick [identify]=imagemagick [rsvg-convert]=librsvg2-bin
    [dbus-daemon]=dbus [gdbus]=libglib2.0-bin [/usr/libexec/at-spi-bus-launcher]=at-spi2-core
    [setpriv]=util-linux [unshare]=util-linux [prlimit]=util-linux [stdbuf]=coreutils
    [systemd-analyze]=systemd [dpkg-deb]=dpkg [dpkg-parsechangelog]=dpkg-dev [readelf]=binutils
    [gzip]=gzip [appstreamcli]=appstream [python3]=python3 [python3:dbusmock]=python3-dbusmock
    [python3:pyatspi]=python3-pyatspi
)

# require_tools TOOL...: each a command, or python3:MODULE for a module of /usr/bin/python3; the
# first that is missing fails the test, naming the package that brings it.
require_tools() {
    local tool
    for tool in "$@"; do
        if [[ $tool == python3:* ]]; then
            /usr/bin/python3 -c "import ${tool#python3:}" 2>/dev/null && continue
        else
            command -v "$tool" >/dev/null && continue
        fi
        fail "$tool is missing (package ${package_of[$tool]:-unknown})"
    done
}

# start_bus CONFIG: a dbus-daemon of the test's own on that configuration file (NAME.conf), up
# once it has said its address; the address in $bus_address and in NAME.address, the daemon's
# pid in $bus_pid, what it says in NAME.log.
start_bus() {
    local name=${1%.conf}
    rm -f "$name.address"
    dbus-daemon --config-file="$1" --nofork --print-address=1 >"$name.address" 2>"$name.log" &
    bus_pid=$!
    children+=("$bus_pid")
    wait_until 10 "bus of $(basename "$1")" test -s "$name.address"
    bus_address=$(head -n1 "$name.address")
}
