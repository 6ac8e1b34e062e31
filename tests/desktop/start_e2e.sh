#!/bin/bash
# SPDX-License-Identifier: MIT
# What a desktop may do to Dialsentry's start, end to end, in a real X server with a real tray
# host and a mock NetworkManager on a private bus; the guard is seen at work by an active
# connection named "Intrusa" (of the profile "Casa", renamed), which it must hang up:
# - 1,100 idle connections to the single instance's socket, with the program limited to 1,024
#   descriptors: a later start still gets the window shown, and the guard still checks;
# - a hidden start (which looks for the notification area at once) with a session bus whose daemon,
#   or whose notification-area host (org.kde.StatusNotifierWatcher), is stopped with SIGSTOP: the
#   guard checks at once all the same, and the icon shows in the tray host.
#
# Usage: start_e2e.sh DIALSENTRY_EXECUTABLE
#
# Each start runs away from the machine's journal (support/without_journal.sh): records come on
# stderr. Only buses of the test's own. Everything started here is stopped on the way out.
set -euo pipefail

program=$1

source "$(dirname "${BASH_SOURCE[0]}")/../support/program_on_desktop.sh"

require_tools prlimit
start_desktop
start_mock_network_manager

readonly started='<6>Dialsentry avviato: Accesso Remoto con NetworkManager'
readonly hung_up='<4>«Intrusa» non autorizzata. CONNESSIONE INTERROTTA! Connessioni attive: «Intrusa». Interrotte: «Intrusa».'

# The mock as new, with the profile "Casa", which the next start's snapshot holds.
mock_with_profile() {
    reset_mock
    add_device
    profile=$(add_profile Casa)
}
# An active connection of "Casa", renamed "Intrusa": the guard hangs it up at its next check.
rogue_connection() {
    local active
    active=$(activate "$profile")
    set_active_property "$active" "$nm_id" "<'Intrusa'>"
}

starts_and_guards() { # LOG
    wait_until 10 "start record" grep -qF "$started" "$1"
    wait_until 10 "hang-up of the connection the guard does not know" grep -qxF "$hung_up" "$1"
}

# --- A flood of idle connections once used up the descriptors, and the socket stopped answering
# for good.
mock_with_profile
wrapper=(prlimit --nofile=1024:1024)
start
running_log=$log
running_pid=$program_pid
wait_until 10 "program window" window_up
main=$(main_window)
wait_until 10 "start record" grep -qF "$started" "$running_log"
click_on "$main" 436 9 1 # minimised behind its icon: the later start must bring it back
wait_until 10 "hidden window" hidden "$main"
/usr/bin/python3 -c '
import resource, socket, sys, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held, failed = [], 0
for _ in range(int(sys.argv[2])):
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        connection.connect(sys.argv[1])
        held.append(connection)
    except OSError:
        connection.close()
        failed += 1
print(len(held), "connections held,", failed, "refused", flush=True)
time.sleep(3600)
' "$XDG_RUNTIME_DIR/dialsentry.socket" 1100 >"$work/flood.log" 2>&1 &
children+=($!)
wait_until 120 "the flood's connections" test -s "$work/flood.log"
echo "flood: $(cat "$work/flood.log")"
wrapper=()
start wait
((status == 0)) || fail "a start after the flood ended with status $status: $(cat "$log")"
program_pid=$running_pid
wait_until 10 "the window shown again after the flood" viewable "$main"
rogue_connection
wait_until 10 "hang-up after the flood" grep -qxF "$hung_up" "$running_log"
kill -TERM "$running_pid"
ended
((status == 0)) || fail "SIGTERM after the flood ended the program with status $status"
echo "flood of idle connections: a later start shows the window, the guard checks"

tray_host_on_session_bus() {
    DBUS_SESSION_BUS_ADDRESS=$session_address /usr/bin/python3 -m dbusmock \
        org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher \
        >/dev/null 2>&1 &
    tray_host=$!
    children+=("$tray_host")
    DBUS_SESSION_BUS_ADDRESS=$session_address \
        gdbus wait --session --timeout 10 org.kde.StatusNotifierWatcher
}

for stalled in daemon tray-host; do
    start_session_bus
    if [[ $stalled == tray-host ]]; then
        tray_host_on_session_bus
        kill -STOP "$tray_host"
    else
        kill -STOP "$session_daemon"
    fi
    mock_with_profile
    rogue_connection
    wrapper=(env DBUS_SESSION_BUS_ADDRESS="$session_address")
    start --minimized
    wrapper=()
    starts_and_guards "$log"
    wait_until 10 "notification icon" one_icon
    kill -TERM "$program_pid"
    ended
    ((status == 0)) || fail "SIGTERM ended the program with status $status"
    kill -CONT "$session_daemon" "${tray_host:-$session_daemon}"
    kill "$session_daemon" "${tray_host:-$session_daemon}" 2>/dev/null || true
    unset tray_host
    echo "session bus with its $stalled stopped: the guard checks at once, the icon shows"
done

echo "PASS"
