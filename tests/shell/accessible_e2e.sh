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

source "$(dirname "${BASH_SOURCE[0]}")/../support/program_on_desktop.sh"
require_tools /usr/libexec/at-spi-bus-launcher python3:pyatspi

start_display
start_mock_network_manager
start_session_bus
export DBUS_SESSION_BUS_ADDRESS=$session_address
# The accessibility bus and its registry, as a desktop session starts them.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
children+=($!)
gdbus wait --session --timeout 10 org.a11y.Bus

add_device
add_profile Casa >/dev/null

# Read over AT-SPI whether or not a screen reader has asked for it.
wrapper=(env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
start
wait_until 10 "start of the guard" grep -qs "Dialsentry avviato" "$log"
# A profile made after the start, with markup in its name: not in the list, so it is hung up.
readonly rogue='Casa <b>x</b>'
profile=$(add_profile "$rogue")
active=$(activate "$profile")
wait_until 20 "hang-up of the rogue connection" is_gone "$active"

/usr/bin/python3 "$reader" check "$rogue" || fail "the tree read over AT-SPI"
/usr/bin/python3 "$reader" press-exit || fail "pressing Esci over AT-SPI"
ended
echo "PASS"
