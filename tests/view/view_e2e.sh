#!/bin/bash
# SPDX-License-Identifier: MIT
# The window as the face of the real dialsentryd, end to end. The service runs as root on a
# private system bus that enforces the shipped policy, with python3-dbusmock's NetworkManager,
# logind and polkitd (tests/service/service_harness.sh); the window runs in a real X server with
# a tray host, and a notification service of the test's own on a session bus:
# - started while the service runs, the window is its view: it says so in the record and takes
#   no snapshot of its own;
# - a rogue connection is hung up once, by the service, and the window notifies once, naming it;
# - a schedule switched on in the window reaches the service with polkit's grant; without it the
#   service's schedule stays as it was and a box says why;
# - SIGTERM ends the window and leaves the service guarding;
# - a stopped service is told by one notification, and the window does not guard on its own;
#   when the service is back, the window follows it again: its next rogue is notified.
#
# Usage: view_e2e.sh DIALSENTRYD BUS_POLICY DIALSENTRY
set -euo pipefail
program=$3
source "$(dirname "${BASH_SOURCE[0]}")/../service/service_harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_on_desktop.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf Xvfb trayer xdotool xwininfo

# The check boxes, in pixels of the window (15 twips to a pixel): their panel at 2040, 720 twips,
# the boxes at 2505 and 2820 twips down it.
readonly disconnect_box=(156 223)
readonly shutdown_box=(156 244)

# The window switches the hang-up schedule on at its field's 00:00: the service's clock is kept
# about twelve hours from that minute (a zone of its own), so a run at midnight sees no scheduled
# hang-up beside the rogue's.
zone="XVE$(($(date -u +%-H) - 12))" # POSIX counts the offset westwards: local = UTC + 12 - hour
start_mocked_machine
start_service TZ="$zone"

start_desktop
start_session_bus
DBUS_SESSION_BUS_ADDRESS=$session_address /usr/bin/python3 -m dbusmock -t notification_daemon \
    >/dev/null 2>"$work/mock-notifications.log" &
children+=($!)
DBUS_SESSION_BUS_ADDRESS=$session_address \
    gdbus wait --session --timeout 10 org.freedesktop.Notifications
wrapper=(env DBUS_SESSION_BUS_ADDRESS="$session_address")

notifications() {
    DBUS_SESSION_BUS_ADDRESS=$session_address gdbus call --session \
        -d org.freedesktop.Notifications -o /org/freedesktop/Notifications \
        -m org.freedesktop.DBus.Mock.GetMethodCalls Notify
}
notified() { # TEXT -> how many notifications held it
    notifications | grep -oF -- "$1" | wc -l
}
notified_once() { (($(notified "$1") == 1)); }
box_shown() { [[ -n $(xdotool search --onlyvisible --name '^Dialsentry$' 2>/dev/null) ]]; }
view_started() {
    start
    wait_until 20 "window" window_up
    wait_until 10 "start record" grep -q "Dialsentry avviato come finestra del servizio" "$log"
}
no_own_guard() {
    ! grep -q "Dialsentry avviato: Accesso Remoto" "$log" &&
        [[ ! -e $work/app/Dialsentry.dat && ! -e $HOME/.local/share/Quorvel ]]
}

# --- The window is the service's view.
view_started
no_own_guard || fail "the view started a guard of its own: $(cat "$log")"
echo "started beside the service, the window is its view and takes no snapshot"

# --- A rogue connection: one hang-up, the service's; one notification, the window's.
rogue=$(activate "$(add_profile Intruso vpn)")
wait_until 10 "hang-up of the rogue" is_gone "$rogue"
wait_until 10 "notification of the hang-up" notified_once "Intruso"
sleep 2
(($(hang_up_count) == 1)) || fail "the rogue was hung up $(hang_up_count) times: $(hang_ups)"
notified_once "Intruso" || fail "the hang-up was notified $(notified Intruso) times"
echo "a rogue is hung up once, by the service, and the window notifies once"

# --- Schedules: with polkit's grant, and without.
grant it.quorvel.dialsentry.manage
click_on "$(main_window)" "${disconnect_box[@]}" 1
wait_until 10 "the service's scheduled hang-up" property_is DisconnectEnabled true
grant
click_on "$(main_window)" "${shutdown_box[@]}" 1
wait_until 10 "the box of the refusal" box_shown
property_is ShutdownEnabled false || fail "the refused power-off schedule reached the service"
echo "a schedule set in the window reaches the service with polkit's grant, and not without"

# --- Ending the window leaves the guard.
kill -TERM "$program_pid"
ended
((status == 0)) || fail "SIGTERM ended the view with status $status"
kill -0 "$service_pid" && service_owns_name || fail "ending the view ended the service"
echo "SIGTERM ends the view; the service guards on"

# --- The service goes away and comes back.
view_started
lost="SERVIZIO DIALSENTRY NON ATTIVO!"
stop_service
wait_until 10 "notification of the lost service" notified_once "$lost"
sleep 2
notified_once "$lost" || fail "the lost service was notified $(notified "$lost") times"
kill -0 "$program_pid" || fail "the view ended with the service"
no_own_guard || fail "without the service the view guarded on its own: $(cat "$log")"
start_service TZ="$zone"
guest=$(activate "$(add_profile Ospite vpn)")
wait_until 10 "hang-up of the next rogue" is_gone "$guest"
wait_until 10 "notification of the next rogue" notified_once "Ospite"
echo "a lost service is told once, and followed again when it is back"

echo PASS
