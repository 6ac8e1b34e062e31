# SPDX-License-Identifier: MIT
# Sourced by the shell tests and benchmarks that drive python3-dbusmock's NetworkManager, with the
# names of network_manager_names.sh. start_mock_network_manager needs the harness
# (e2e_harness.sh) sourced first; the other helpers only a bus that carries the mock.
source "$(dirname "${BASH_SOURCE[0]}")/network_manager_names.sh"

# start_mock_network_manager: a system bus of the test's own, which can start nothing and which
# any user of the test may reach, carrying the mock; DBUS_SYSTEM_BUS_ADDRESS leads to it from then
# on. The program then guards that mock, and never the machine's real connections or processes.
start_mock_network_manager() {
    write_open_bus_config "$work/bus.conf" system unix:tmpdir=/tmp
    start_bus "$work/bus.conf"
    export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
    /usr/bin/python3 -m dbusmock --system -t "$nm_template" >/dev/null 2>&1 &
    children+=($!)
    gdbus wait --system --timeout 10 "$nm_service"
}

nm() { # OBJECT METHOD ARGUMENTS...: OBJECT below the manager's path, METHOD with its interface
    gdbus call --system -d "$nm_service" -o "$nm_manager_path$1" -m "$2" "${@:3}"
}
object_path() { sed -E "s/.*'(\/[^']*)'.*/\1/"; }
add_device() {
    nm "" "$nm_mock_interface.$nm_add_ethernet_device" "$nm_device" "$nm_device" 'int32 100' >/dev/null
}
add_profile() { # ID [TYPE] -> profile path
    nm "${nm_settings_path#"$nm_manager_path"}" "$nm_settings_interface.$nm_add_connection" \
        "{'connection': {'id': <'$1'>, 'type': <'${2:-gsm}'>}}" | object_path
}
activate() { # PROFILE -> active connection path
    nm "" "$nm_manager_interface.$nm_activate_connection" "$1" "$nm_device_path" / | object_path
}
# set_active_property ACTIVE_PATH NAME VALUE: a property of an active connection, as GVariant text.
set_active_property() {
    nm "" "$nm_mock_interface.$nm_set_property" "$1" "$nm_active_interface" "$2" "$3" >/dev/null
}
# reset_mock: the mock as new, with no device, profile or connection.
reset_mock() {
    gdbus call --system -d "$nm_service" -o "$nm_reset_path" -m "$nm_mock_interface.$nm_reset" \
        >/dev/null
}
hang_ups() { nm "" "$nm_mock_interface.$nm_get_method_calls" "$nm_deactivate_connection"; }
hang_up_count() { hang_ups | grep -o "objectpath '[^']*'" | wc -l; }
hang_up_asked() { (($(hang_up_count) >= 1)); } # asked afresh at every call, for wait_until
forget_hang_ups() { nm "" "$nm_mock_interface.$nm_clear_calls" >/dev/null; }
active_paths() {
    nm "" "$nm_properties_interface.Get" "$nm_manager_interface" "$nm_active_connections"
}
is_active() { [[ $(active_paths) == *"'$1'"* ]]; }
is_gone() { ! is_active "$1"; }
