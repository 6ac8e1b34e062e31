#!/bin/bash
# SPDX-License-Identifier: MIT
# The window as a screen reader reads it over AT-SPI: on a display of its own (Xvfb) and a session
# bus of its own carrying the accessibility bus (at-spi-bus-launcher), the program guards a mocked
# NetworkManager, hangs up a connection whose name holds markup, and its tree is read with pyatspi:
# a frame on top, the controls in the screen's order, no unnamed picture or filler, plain-text
# descriptions; then "Esci" is pressed through its action, which answers before the program ends.
#
# Usage: accessible_e2e.sh DIALSENTRY_EXECUTABLE
set -euo pipefail

program=$1
reader="$(dirname "${BASH_SOURCE[0]}")/read_accessible_tree.py"

work=$(mktemp -d)
children=()

stop_everything() {
    local pid
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop_everything EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    [[ -s $work/program.log ]] && cat "$work/program.log" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_until.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/mock_network_manager.sh"

for tool in Xvfb dbus-daemon gdbus /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || fail "$tool is missing (packages: xvfb dbus at-spi2-core)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (package: python3-pyatspi)"

mkdir -p "$work/app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
children+=($!)
wait_until 30 "X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
start_mock_network_manager

write_open_bus_config "$work/session.conf" session "unix:dir=$work"
dbus-daemon --config-file="$work/session.conf" --nofork --print-address=1 >"$work/session" 2>/dev/null &
children+=($!)
wait_until 10 "session bus" test -s "$work/session"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session")
export DBUS_SESSION_BUS_ADDRESS HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
export QT_QPA_PLATFORM=xcb
unset LC_ALL LC_MESSAGES LANGUAGE # the program speaks its own Italian, which the checks read
unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
# The accessibility bus and its registry, as a desktop session starts them.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
children+=($!)
gdbus wait --session --timeout 10 org.a11y.Bus

nm() { # object method arguments...
    gdbus call --system -d org.freedesktop.NetworkManager -o "/org/freedesktop/NetworkManager$1" \
        -m "$2" "${@:3}"
}
object_path() { sed -E "s/.*'(\/[^']*)'.*/\1/"; }
nm "" org.freedesktop.DBus.Mock.AddEthernetDevice eth0 eth0 'int32 100' >/dev/null
nm /Settings org.freedesktop.NetworkManager.Settings.AddConnection \
    "{'connection': {'id': <'Casa'>, 'type': <'gsm'>}}" >/dev/null

cp "$program" "$work/app/dialsentry"
# Read over AT-SPI whether or not a screen reader has asked for it.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 bash "$(dirname "${BASH_SOURCE[0]}")/../support/without_journal.sh" \
    "$work/app/dialsentry" >"$work/program.log" 2>&1 &
program_pid=$!
children+=($program_pid)

wait_until 10 "start of the guard" grep -qs "Dialsentry avviato" "$work/program.log"
# A profile made after the start, with markup in its name: not in the list, so it is hung up.
readonly rogue='Casa <b>x</b>'
profile=$(nm /Settings org.freedesktop.NetworkManager.Settings.AddConnection \
    "{'connection': {'id': <'$rogue'>, 'type': <'gsm'>}}" | object_path)
active=$(nm "" org.freedesktop.NetworkManager.ActivateConnection "$profile" \
    /org/freedesktop/NetworkManager/Devices/eth0 / | object_path)
hung_up() {
    [[ $(nm "" org.freedesktop.DBus.Properties.Get org.freedesktop.NetworkManager \
        ActiveConnections) != *"'$active'"* ]]
}
wait_until 20 "hang-up of the rogue connection" hung_up

/usr/bin/python3 "$reader" check "$rogue" || fail "the tree read over AT-SPI"
/usr/bin/python3 "$reader" press-exit || fail "pressing Esci over AT-SPI"
wait_until 10 "end of the program" eval '! kill -0 "$program_pid" 2>/dev/null'
echo "PASS"
