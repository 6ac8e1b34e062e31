# SPDX-License-Identifier: MIT
# Sourced by the end-to-end test scripts, which define fail(), wait_until() (wait_until.sh),
# $work and the array children.
source "$(dirname "${BASH_SOURCE[0]}")/open_bus_config.sh"

# start_mock_network_manager: a system bus of the test's own, which can start nothing and which
# any user of the test may reach, carrying python3-dbusmock's NetworkManager;
# DBUS_SYSTEM_BUS_ADDRESS leads to it from then on. The program then guards that mock, and never
# the machine's real connections or processes.
start_mock_network_manager() {
    write_open_bus_config "$work/bus.conf" system unix:tmpdir=/tmp
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus" \
        2>"$work/bus.log" &
    children+=($!)
    wait_until 10 "private bus" test -s "$work/bus"
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/bus")
    export DBUS_SYSTEM_BUS_ADDRESS
    /usr/bin/python3 -m dbusmock --system -t networkmanager >/dev/null 2>&1 &
    children+=($!)
    gdbus wait --system --timeout 10 org.freedesktop.NetworkManager
}
