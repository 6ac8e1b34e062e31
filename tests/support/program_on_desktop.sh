# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests of the program on a desktop, which set $program (the executable);
# the harness (e2e_harness.sh) and the mock NetworkManager's helpers (mock_network_manager.sh) come
# with this file.
#
# start_display: a display of the test's own (Xvfb), the program copied to $work/app, a home and a
# runtime folder in $work; no session bus; DISPLAY, HOME and XDG_RUNTIME_DIR lead there from then
# on, and the program speaks its own Italian.
# start_tray_host: a tray host (trayer) on that display, its pid in $tray_panel_pid, its panel's
# window in $panel.
# start_desktop: both.
# start_session_bus: a session bus of the test's own, for notifications and a tray host.
#
# start [wait] [ARGUMENTS...]: starts the program in the background (its pid in $program_pid) or,
# with "wait" first, in the foreground (its status in $status), away from the machine's journal
# (support/without_journal.sh); its output, records included, goes to $log (run-N.log). The array
# wrapper, when set, is a command that runs the rest (prlimit ...).
# ended: waits for the background program to end; its status in $status.
#
# Then, on the screen: the main window (main_window), the icon in the tray (icon_windows, one_icon,
# no_icon, tray_empty), clicks and the icon's menu (click_on, menu_item); in the record
# (record_in, last_record_is); and in the runtime folder (no_instance_files).
source "$(dirname "${BASH_SOURCE[0]}")/e2e_harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/mock_network_manager.sh"

readonly caption=' Quorvel - Dialsentry'
# The service's harness, sourced first by a test of both, has set it already.
[[ -v without_journal ]] || readonly without_journal="$(dirname "${BASH_SOURCE[0]}")/without_journal.sh"

start_display() {
    require_tools Xvfb dbus-daemon gdbus
    mkdir -p "$work/app" "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    cp "$program" "$work/app/dialsentry"
    # Without -noreset, the server resets whenever its last client leaves, and a client that
    # connects meanwhile (the tray host, while the checks below come and go) is refused.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    children+=($!)
    wait_until 30 "X server" test -s "$work/display"
    export DISPLAY=":$(head -n1 "$work/display")"
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
    unset LC_ALL LC_MESSAGES LANGUAGE # the program speaks its own Italian, which the checks read
    unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
}
start_tray_host() {
    require_tools trayer xdotool xwininfo
    trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
    tray_panel_pid=$!
    children+=("$tray_panel_pid")
    wait_until 30 "tray host" tray_host_up
    panel=$(panel_of_tray)
}
start_desktop() {
    start_display
    start_tray_host
}
# start_session_bus: a session bus of the test's own, its daemon's pid in $session_daemon and its
# address in $session_address; the programs reach it only through a wrapper that sets
# DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
    [[ -f $work/session.conf ]] ||
        write_open_bus_config "$work/session.conf" session "unix:dir=$work"
    start_bus "$work/session.conf"
    session_daemon=$bus_pid
    session_address=$bus_address
}
panel_of_tray() { xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -n1; }
tray_host_up() {
    kill -0 "$tray_panel_pid" 2>/dev/null || fail "the tray host ended: $(cat "$work/trayer.log")"
    [[ -n $(panel_of_tray) ]]
}

wrapper=()
run_count=0
start() {
    local foreground=false
    if [[ ${1:-} == wait ]]; then
        foreground=true
        shift
    fi
    run_count=$((run_count + 1))
    log="$work/run-$run_count.log"
    local command=("${wrapper[@]}" bash "$without_journal" "$work/app/dialsentry" "$@")
    if $foreground; then
        status=0
        timeout 30 "${command[@]}" >"$log" 2>&1 || status=$?
    else
        "${command[@]}" >"$log" 2>&1 &
        program_pid=$!
        children+=("$program_pid")
    fi
}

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

# Neither the single instance's lock nor its socket is left in the runtime folder.
no_instance_files() {
    [[ ! -e $XDG_RUNTIME_DIR/dialsentry.lock && ! -e $XDG_RUNTIME_DIR/dialsentry.socket ]]
}
