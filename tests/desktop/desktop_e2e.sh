#!/bin/bash
# SPDX-License-Identifier: MIT
# Dialsentry on a desktop, end to end, in a real X server with a real tray host and a mock
# NetworkManager on a private bus:
# - --minimized starts it behind its notification icon, and the start is recorded;
# - a second start shows the running instance's window and ends with status 0, leaving
#   Dialsentry.dat as it was; a second --minimized start leaves everything as it is;
# - "Mostra" and "Esci" on the icon's menu act as a left press on the icon and as the exit button;
# - SIGTERM, SIGINT and SIGHUP end it with status 0, its icon gone and the end recorded;
# - the lock of an instance that was killed is taken over by the next start.
#
# Usage: desktop_e2e.sh DIALSENTRY_EXECUTABLE
#
# Each start of the program runs in a mount namespace of its own with an empty /run
# (support/without_journal.sh), so no record reaches the machine's journal: records come on
# stderr. No session bus; a system bus of the test's own. Everything started here is stopped on
# the way out.
set -euo pipefail

program=$1

readonly caption=' Quorvel - Dialsentry'
# Places on the window, in pixels (15 twips to a pixel).
readonly minimise_at=(436 9) # cmdMinw: 6420, 30 twips, 255 x 225
readonly exit_at=(453 9)     # cmdExit: 6675, 30 twips, 255 x 225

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
    local log
    for log in "$work"/run-*.log; do
        [[ -s $log ]] || continue
        echo "--- $(basename "$log")" >&2
        cat "$log" >&2
    done
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_until.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/mock_network_manager.sh"

for tool in Xvfb trayer xdotool xwininfo dbus-daemon gdbus; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (packages: xvfb trayer xdotool x11-utils dbus libglib2.0-bin)"
done

without_journal="$(dirname "${BASH_SOURCE[0]}")/../support/without_journal.sh"

# Starts the program in the background (its pid in $program_pid) or, with "wait" first, in the
# foreground (its status in $status), away from the machine's journal; its output, records
# included, goes to run-N.log.
run_count=0
start() {
    local foreground=false
    if [[ ${1:-} == wait ]]; then
        foreground=true
        shift
    fi
    run_count=$((run_count + 1))
    log="$work/run-$run_count.log"
    local command=(bash "$without_journal" "$work/app/dialsentry" "$@")
    if $foreground; then
        status=0
        timeout 30 "${command[@]}" >"$log" 2>&1 || status=$?
    else
        "${command[@]}" >"$log" 2>&1 &
        program_pid=$!
        children+=("$program_pid")
    fi
}

# Waits for the background program to end; its status in $status.
ended() {
    wait_until 10 "end of the program" eval '! kill -0 "$program_pid" 2>/dev/null'
    status=0
    wait "$program_pid" || status=$?
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable "$1"; }

# The program's windows named after its caption: the main window and, embedded in the tray, the
# icon's. The main window is the one that is not inside the tray's panel.
named_windows() {
    xdotool search --all --pid "$program_pid" --name "^${caption}\$" 2>/dev/null || true
}
parent_of() { xwininfo -id "$1" -tree | awk '/Parent window id:/ { print $4 }'; }
inside_tray() {
    local window=$1
    while [[ -n $window && $window != 0x0 ]]; do
        ((window == panel)) && return 0
        window=$(parent_of "$window")
    done
    return 1
}
icon_windows() {
    local window
    for window in $(named_windows); do
        viewable "$window" && inside_tray "$window" && echo "$window"
    done
    return 0
}
main_window() {
    local window
    for window in $(named_windows); do
        inside_tray "$window" || {
            echo "$window"
            return 0
        }
    done
}
one_icon() { [[ $(icon_windows | wc -l) -eq 1 ]]; }
no_icon() { [[ -z $(icon_windows) ]]; }
# No icon of any program left in the tray.
tray_empty() { [[ -z $(xwininfo -id "$panel" -tree | grep -F "\"${caption}\"") ]]; }
window_up() { [[ -n $(main_window) ]] && viewable "$(main_window)"; }

click_on() { # WINDOW X Y BUTTON
    xdotool mousemove --window "$1" "$2" "$3" click "$4"
}

# The icon's menu: a right click opens it, the keyboard picks an item.
menu_item() { # ICON N: the Nth item (1 "Mostra", 2 "Cronologia", 3 "Esci")
    local menus_before
    menus_before=$(popup_windows)
    click_on "$1" 11 11 3
    wait_until 10 "icon menu" eval '[[ $(popup_windows) != "$menus_before" ]]'
    local step
    for ((step = 0; step < $2; step++)); do xdotool key Down; done
    xdotool key Return
}
popup_windows() {
    xdotool search --onlyvisible --pid "$program_pid" --name '^$' 2>/dev/null | sort || true
}

record_in() { grep -qxF -- "$2" "$1"; }
last_record_is() { [[ $(tail -n1 "$1") == "$2" ]]; }

# --- A display of our own, and a tray host on it.
mkdir -p "$work/app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/app/dialsentry"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
children+=($!)
wait_until 10 "X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS=disabled:
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
children+=($!)
panel_of_tray() { xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -n1; }
tray_up() { [[ -n $(panel_of_tray) ]]; }
wait_until 10 "tray host" tray_up
panel=$(panel_of_tray)

# --- A system bus of our own with a mock NetworkManager holding the profile "Casa".
start_mock_network_manager
add_profile() {
    gdbus call --system -d org.freedesktop.NetworkManager \
        -o /org/freedesktop/NetworkManager/Settings \
        -m org.freedesktop.NetworkManager.Settings.AddConnection \
        "{'connection': {'id': <'$1'>, 'type': <'gsm'>}}" >/dev/null
}
add_profile Casa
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
add_profile Ufficio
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
echo "menu: Esci ends the program, status 0"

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
    echo "SIG$signal: status 0, icon gone, end recorded"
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

echo "PASS"
