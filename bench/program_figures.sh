#!/usr/bin/env bash
# Whole-program figures of the real dialsentry under its own Xvfb: time from launch to the shown
# window, CPU used over an idle minute with the window shown and no connection, and peak
# resident memory (/usr/bin/time -v). Never touches the real system bus.
#   bench/program_figures.sh [path/to/dialsentry] [idle seconds, default 60]
set -euo pipefail

program=$(realpath "${1:-build/dialsentry}")
idle_seconds=${2:-60}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.01; done
export DISPLAY=":$(head -n 1 "$work/display")"

# The program's own folder is a copy, so Dialsentry.dat lands there.
cp "$program" "$work/dialsentry"
mkdir -m 700 "$work/runtime"
start=$(date +%s%N)
HOME="$work" XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
    /usr/bin/time -v -o "$work/time.txt" "$work/dialsentry" &
pids+=($!)
until xdotool search --onlyvisible --name 'Quorvel - Dialsentry' >/dev/null 2>&1; do sleep 0.005; done
shown=$(date +%s%N)
dialsentry=$(pgrep -f "^$work/dialsentry" | head -n 1)

ticks() { awk '{ print $14 + $15 }' "/proc/$dialsentry/stat"; }
before=$(ticks)
sleep "$idle_seconds"
after=$(ticks)
kill "$dialsentry"
wait "${pids[1]}" 2>/dev/null || true

hz=$(getconf CLK_TCK)
echo "launch to shown window: $(( (shown - start) / 1000000 )) ms"
awk -v t=$((after - before)) -v hz="$hz" -v s="$idle_seconds" \
    'BEGIN { printf "CPU over %d s idle: %.3f %% of one core (%d ticks)\n", s, 100 * t / (hz * s), t }'
grep 'Maximum resident set size' "$work/time.txt"
