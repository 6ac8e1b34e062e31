#!/bin/bash
# SPDX-License-Identifier: MIT
# Dialsentry on a desktop, end to end, in a real X server with a real tray host and a mock
# NetworkManager on a private bus:
# - --minimized starts it behind its notification icon, and the start is recorded;
# - a second start shows the running instance's window and ends with status 0, leaving
#   Dialsentry.dat as it was; a second --minimized start leaves everything as it is;
# - "Mostra" and "Esci" on the icon's menu act as a left press on the icon and as the exit button;
# - SIGTERM, SIGINT and SIGHUP end it with status 0, its icon gone and the end recorded;
# - the lock of an instance that was killed is taken over by the next start;
# - every way of ending it ("Esci", the signals, the exit button, a close of the window by the
#   desktop) leaves neither the lock nor the socket of the single instance behind.
#
# Usage: desktop_e2e.sh DIALSENTRY_EXECUTABLE CLOSE_WINDOW
#   CLOSE_WINDOW is support/close_window.cpp's program, which closes a window as a window manager
#   does.
#
# Each start of the program runs in a mount namespace of its own with an empty /run
# (support/without_journal.sh), so no record reaches the machine's journal: records come on
# stderr. No session bus; a system bus of the test's own. Everything started here is stopped on the
# way out.
set -euo pipefail

program=$1
close_window=$2

# Places on the window, in pixels (15 twips to a pixel).
readonly minimise_at=(436 9) # cmdMinw: 6420, 30 twips, 255 x 225
readonly exit_at=(453 9)     # cmdExit: 6675, 30 twips, 255 x 225

source "$(dirname "${BASH_SOURCE[0]}")/../support/program_on_desktop.sh"

# --- A display of our own, and a tray host on it.
start_desktop

# --- A system bus of our own with a mock NetworkManager holding the profile "Casa".
start_mock_network_manager
add_profile Casa >/dev/null
snapshot="$work/app/Dialsentry.dat"

# --- A hidden start: only the icon is on screen, and the start is recorded.
start --minimized
first_log=$log
wait_until 10 "notification icon" one_icon
[[ -n $(main_window) ]] && viewable "$(main_window)" && fail "--minimized showed the window"
wait_until 10 "start record" record_in "$first_log" \
    "<6>Dialsentry avviato: Accesso Remoto con NetworkManager, 1 connessione autorizzata in $snapshot"
[[ $(cat "$snapshot") == $'Casa\r' ]] || fail "Dialsentry.dat holds $(od -c "$snapshot")"
echo "hidden start: icon only, start recorded"

# --- A second start shows the first one's window and changes nothing else. The phonebook has
# grown since, so a snapshot by the second start would show in the file.
add_profile Ufficio >/dev/null
touch -d '2001-01-01' "$snapshot"
before=$(stat -c '%i %Y %s' "$snapshot")
start wait
((status == 0)) || fail "the second start ended with status $status"
[[ ! -s $log ]] || fail "the second start wrote: $(cat "$log")"
wait_until 10 "the first instance's window" window_up
wait_until 10 "icon removal" no_icon
[[ $(stat -c '%i %Y %s' "$snapshot") == "$before" ]] || fail "the second start touched Dialsentry.dat"
main=$(main_window)
echo "second start: status 0, first window $main shown, Dialsentry.dat untouched"

# An autostart while it runs leaves it as it is.
start wait --minimized
((status == 0)) || fail "the second --minimized start ended with status $status"
sleep 0.3
viewable "$main" || fail "a second --minimized start hid the window"
no_icon || fail "a second --minimized start added an icon"

# --- The icon's menu: "Mostra" brings the window back as a left press does.
click_on "$main" "${minimise_at[@]}" 1
wait_until 10 "hidden window" hidden "$main"
wait_until 10 "notification icon" one_icon
menu_item "$(icon_windows)" 1
wait_until 10 "window back by Mostra" viewable "$main"
wait_until 10 "icon removal after Mostra" no_icon
echo "menu: Mostra shows the window"

# "Esci" ends the program as the exit button does.
click_on "$main" "${minimise_at[@]}" 1
wait_until 10 "notification icon" one_icon
menu_item "$(icon_windows)" 3
ended
((status == 0)) || fail "Esci ended the program with status $status"
wait_until 10 "no icon in the tray" tray_empty
last_record_is "$first_log" "<6>Dialsentry terminato: pulsante di uscita" ||
    fail "Esci left the record: $(tail -n1 "$first_log")"
no_instance_files || fail "Esci left the lock or the socket: $(ls "$XDG_RUNTIME_DIR")"
echo "menu: Esci ends the program, status 0, no lock left"

# --- Each termination signal ends the program cleanly, from behind its icon.
for signal in TERM INT HUP; do
    start --minimized
    wait_until 10 "notification icon" one_icon
    wait_until 10 "start record" grep -q 'Dialsentry avviato' "$log"
    kill -s "$signal" "$program_pid"
    ended
    ((status == 0)) || fail "SIG$signal ended the program with status $status"
    wait_until 10 "no icon in the tray after SIG$signal" tray_empty
    last_record_is "$log" "<6>Dialsentry terminato: segnale SIG$signal" ||
        fail "SIG$signal left the record: $(tail -n1 "$log")"
    no_instance_files || fail "SIG$signal left the lock or the socket: $(ls "$XDG_RUNTIME_DIR")"
    echo "SIG$signal: status 0, icon gone, end recorded, no lock left"
done

# --- An instance that is killed leaves its lock; the next start takes it over.
start
wait_until 10 "program window" window_up
kill -s KILL "$program_pid"
ended
[[ -e $XDG_RUNTIME_DIR/dialsentry.lock ]] || fail "the killed instance left no lock to take over"
start
wait_until 10 "window of the start after a killed one" window_up
echo "lock of a killed instance taken over"

# The exit button: status 0, the end recorded.
click_on "$(main_window)" "${exit_at[@]}" 1
ended
((status == 0)) || fail "the exit button ended the program with status $status"
last_record_is "$log" "<6>Dialsentry terminato: pulsante di uscita" ||
    fail "the exit button left the record: $(tail -n1 "$log")"
no_instance_files || fail "the exit button left the lock or the socket: $(ls "$XDG_RUNTIME_DIR")"
echo "exit button: status 0, no lock left"

# --- The desktop closes the window, as a window manager does at a click on its close button.
start
wait_until 10 "program window" window_up
"$close_window" "$(main_window)" || fail "the window could not be asked to close"
ended
((status == 0)) || fail "a close of the window ended the program with status $status"
last_record_is "$log" "<6>Dialsentry terminato: finestra chiusa" ||
    fail "a close of the window left the record: $(tail -n1 "$log")"
no_instance_files || fail "a close of the window left the lock or the socket: $(ls "$XDG_RUNTIME_DIR")"
echo "window closed: status 0, no lock left"

echo "PASS"
