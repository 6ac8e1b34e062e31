#!/bin/bash
# SPDX-License-Identifier: MIT
# The window shell end to end, in a real X server with a real tray host: the minimise image hides
# the window behind a notification icon, "Cronologia" on its menu opens the history, a left press
# on the icon brings it back where it was, the title bar drags the window, the information panel
# is photographed, and when the tray host goes away the hidden window comes back.
#
# Usage: tray_e2e.sh DIALSENTRY_EXECUTABLE SCREENSHOT_PNG
#
# Everything runs in a temporary folder on a display of its own, with no session bus and a system
# bus of its own whose NetworkManager is a mock (so the program never looks at the machine's
# processes, and cannot hang up another test's stand-in pppd), and the program's records kept
# from the machine's journal; everything started here is stopped on the way out.
set -euo pipefail

program=$1
screenshot=$2

readonly caption=' Quorvel - Dialsentry'
# Places on the window, in pixels (15 twips to a pixel).
readonly minimise_at=(436 9)  # cmdMinw: 6420, 30 twips, 255 x 225
readonly info_tab_at=(404 34) # cmdInfo: 5280, 390 twips, 1575 x 255
readonly title_bar_at=(50 10) # cmdMove, left of the title plate
readonly drag_by=(100 100)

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
    if [[ -s $work/program.log ]]; then
        echo "--- program output" >&2
        cat "$work/program.log" >&2
    fi
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_until.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/mock_network_manager.sh"

for tool in Xvfb trayer xdotool xwininfo xprop import compare; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (packages: xvfb trayer xdotool x11-utils imagemagick)"
done

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable "$1"; }

position() {
    local X Y WINDOW SCREEN WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y"
}
at() { [[ $(position "$1") == "$2 $3" ]]; }

parent_of() { xwininfo -id "$1" -tree | awk '/Parent window id:/ { print $4 }'; }

# inside WINDOW OUTER: OUTER is WINDOW or one of its ancestors.
inside() {
    local window=$1 outer=$2
    while [[ -n $window && $window != 0x0 ]]; do
        ((window == outer)) && return 0
        window=$(parent_of "$window")
    done
    return 1
}

# The program's visible windows named after its caption, other than the main window.
icon_windows() {
    xdotool search --all --onlyvisible --pid "$program_pid" --name "^${caption}\$" 2>/dev/null |
        grep -vx "$main" || true
}
one_icon() { [[ $(icon_windows | wc -l) -eq 1 ]]; }
no_icon() { [[ -z $(icon_windows) ]]; }

click_on() { # WINDOW X Y BUTTON
    xdotool mousemove --window "$1" "$2" "$3" click "$4"
}

state_of() { xprop -id "$1" _NET_WM_STATE; }

# --- A display of our own, and a tray host on it.
mkdir -p "$work/app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
children+=($!)
wait_until 30 "X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS=disabled:
start_mock_network_manager
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset LC_ALL LC_MESSAGES LANGUAGE # the program speaks its own Italian, which the checks read
unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
trayer_pid=$!
children+=($trayer_pid)
panel_of_tray() { xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -n1; }
tray_up() { [[ -n $(panel_of_tray) ]]; }
wait_until 30 "tray host" tray_up
panel=$(panel_of_tray)

# --- The program, from a folder of its own so that what it writes stays there.
cp "$program" "$work/app/dialsentry"
bash "$(dirname "${BASH_SOURCE[0]}")/../support/without_journal.sh" "$work/app/dialsentry" \
    >"$work/program.log" 2>&1 &
program_pid=$!
children+=($program_pid)
main_window() {
    xdotool search --all --onlyvisible --pid "$program_pid" --name "^${caption}\$" 2>/dev/null |
        head -n1
}
window_up() { [[ -n $(main_window) ]]; }
wait_until 10 "program window" window_up
main=$(main_window)
read -r left top <<<"$(position "$main")"
echo "window $main at $left,$top"

# --- Minimise: the window hides behind one icon embedded in the tray, with the caption as tip.
click_on "$main" "${minimise_at[@]}" 1
wait_until 10 "hidden window" hidden "$main"
wait_until 10 "notification icon" one_icon
icon=$(icon_windows)
inside "$icon" "$panel" || fail "icon $icon is not embedded in the tray"
echo "icon $icon in the tray"

# Right and middle presses on the icon leave the window hidden. The right press opens the icon's
# menu, which Escape closes again without choosing.
click_on "$icon" 11 11 3
sleep 0.3
hidden "$main" || fail "a right press on the icon brought the window back"
xdotool key Escape
click_on "$icon" 11 11 2
sleep 0.3
hidden "$main" || fail "a right or middle press on the icon brought the window back"
one_icon || fail "a right or middle press on the icon removed it"

# --- "Cronologia" on the icon's menu opens the history in a window of its own while the main
# window stays behind its icon; Escape closes it.
history_window() {
    xdotool search --all --onlyvisible --pid "$program_pid" --name '^Cronologia - Dialsentry$' \
        2>/dev/null | head -n1
}
history_up() { [[ -n $(history_window) ]]; }
history_gone() { [[ -z $(history_window) ]]; }
click_on "$icon" 11 11 3
sleep 0.3
xdotool key Down Down Return
wait_until 10 "history window" history_up
hidden "$main" || fail "Cronologia brought the main window back"
xdotool windowfocus --sync "$(history_window)"
xdotool key Escape
wait_until 10 "history window closed" history_gone
one_icon || fail "the history window took the icon away"
echo "Cronologia opens the history and Escape closes it"

# --- A left press on the icon: the window is back at the same place, the icon gone.
click_on "$icon" 11 11 1
wait_until 10 "window back" viewable "$main"
at "$main" "$left" "$top" || fail "window back at $(position "$main"), not at $left $top"
wait_until 10 "icon removal" no_icon

# --- Drag by the title bar.
start_x=$((left + title_bar_at[0]))
start_y=$((top + title_bar_at[1]))
xdotool mousemove "$start_x" "$start_y"
sleep 0.05
xdotool mousedown 1
sleep 0.05
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((start_x + drag_by[0] * step / 10)) $((start_y + drag_by[1] * step / 10))
    sleep 0.05
done
wait_until 10 "window following the cursor" \
    at "$main" $((left + drag_by[0])) $((top + drag_by[1]))
xdotool mouseup 1
sleep 0.05
xdotool mousemove 5 900
sleep 0.3
at "$main" $((left + drag_by[0])) $((top + drag_by[1])) ||
    fail "window at $(position "$main") after the release; it must stay where it was dropped"
left=$((left + drag_by[0]))
top=$((top + drag_by[1]))

# --- The information panel, photographed once it is in front.
import -window "$main" "$work/main_panel.png"
click_on "$main" "${info_tab_at[@]}" 1
panel_changed() {
    import -window "$main" "$work/info_panel.png" &&
        ! compare -metric AE "$work/main_panel.png" "$work/info_panel.png" null: 2>/dev/null
}
wait_until 10 "information panel in front" panel_changed
# Renamed into place whole: runs of this test side by side (scripts/soak) share the picture.
cp "$work/info_panel.png" "$screenshot.$$" && mv -f "$screenshot.$$" "$screenshot"
echo "information panel: $screenshot"

# --- The tray host goes away while the window hides: the window comes back, minimised.
click_on "$main" "${minimise_at[@]}" 1
wait_until 10 "hidden window" hidden "$main"
wait_until 10 "notification icon" one_icon
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null || true
wait_until 10 "window back without a tray" viewable "$main"
state_of "$main" | grep -q _NET_WM_STATE_HIDDEN || fail "window came back, but not minimised"
no_icon || fail "icon still shown with no tray"
at "$main" "$left" "$top" || fail "window came back at $(position "$main"), not at $left $top"

echo "PASS"
