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

# Places on the window, in pixels (15 twips to a pixel).
readonly minimise_at=(436 9)  # cmdMinw: 6420, 30 twips, 255 x 225
readonly info_tab_at=(404 34) # cmdInfo: 5280, 390 twips, 1575 x 255
readonly title_bar_at=(50 10) # cmdMove, left of the title plate
readonly drag_by=(100 100)

source "$(dirname "${BASH_SOURCE[0]}")/../support/program_on_desktop.sh"
require_tools xprop import compare

position() {
    local X Y WINDOW SCREEN WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y"
}
at() { [[ $(position "$1") == "$2 $3" ]]; }

# The program's visible windows named after its caption, other than the main window, wherever they
# are: an icon that left the tray still counts.
shown_icons() {
    xdotool search --all --onlyvisible --pid "$program_pid" --name "^${caption}\$" 2>/dev/null |
        grep -vx "$main" || true
}
one_icon_shown() { [[ $(shown_icons | wc -l) -eq 1 ]]; }
no_icon_shown() { [[ -z $(shown_icons) ]]; }

state_of() { xprop -id "$1" _NET_WM_STATE; }

# --- A display of our own, and a tray host on it.
start_desktop
start_mock_network_manager

# --- The program, from a folder of its own so that what it writes stays there.
start
# Only the main window is named after the caption until it hides behind its icon.
first_window() {
    xdotool search --all --onlyvisible --pid "$program_pid" --name "^${caption}\$" 2>/dev/null |
        head -n1
}
first_window_up() { [[ -n $(first_window) ]]; }
wait_until 10 "program window" first_window_up
main=$(first_window)
read -r left top <<<"$(position "$main")"
echo "window $main at $left,$top"

# --- Minimise: the window hides behind one icon embedded in the tray, with the caption as tip.
click_on "$main" "${minimise_at[@]}" 1
wait_until 10 "hidden window" hidden "$main"
wait_until 10 "notification icon" one_icon_shown
icon=$(shown_icons)
inside_tray "$icon" || fail "icon $icon is not embedded in the tray"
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
one_icon_shown || fail "a right or middle press on the icon removed it"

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
one_icon_shown || fail "the history window took the icon away"
echo "Cronologia opens the history and Escape closes it"

# --- A left press on the icon: the window is back at the same place, the icon gone.
click_on "$icon" 11 11 1
wait_until 10 "window back" viewable "$main"
at "$main" "$left" "$top" || fail "window back at $(position "$main"), not at $left $top"
wait_until 10 "icon removal" no_icon_shown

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
wait_until 10 "notification icon" one_icon_shown
kill "$tray_panel_pid"
wait "$tray_panel_pid" 2>/dev/null || true
wait_until 10 "window back without a tray" viewable "$main"
state_of "$main" | grep -q _NET_WM_STATE_HIDDEN || fail "window came back, but not minimised"
no_icon_shown || fail "icon still shown with no tray"
at "$main" "$left" "$top" || fail "window came back at $(position "$main"), not at $left $top"

echo "PASS"
