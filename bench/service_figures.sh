#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Figures of dialsentryd idle, side by side with its floor, on a private system bus and never
# the real one:
#   dialsentryd    the real service (as root, with temporary state and configuration folders),
#                  on python3-dbusmock's NetworkManager holding one Remote Access profile, "Casa",
#                  connected and authorized by the snapshot, so every check judges it;
#   service_floor  a bare QCoreApplication with a one-second timer and a QtDBus connection to the
#                  same bus (bench/service_floor.cpp).
# Each round starts both at once, lets them settle, then takes the CPU time of all their threads
# over IDLE_SECONDS (/proc/PID/task/*/schedstat, in ns) and their peak resident memory (VmHWM) at
# its end. Figures are min / median / max over the rounds; the ratio service / floor is taken
# round by round, both having run over the same seconds.
#
#   bench/service_figures.sh [BUILD_FOLDER, default build-bench] [IDLE_SECONDS, default 60]
#                            [ROUNDS, default 5]
# BUILD_FOLDER must hold dialsentryd and bench/service_floor (configure with -DDIALSENTRY_BENCH=ON).
# Runs as root, as the service does.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/open_bus_config.sh
source tests/support/mock_network_manager.sh
[ "$(id -u)" -eq 0 ] || { echo "run as root, as the service runs" >&2; exit 1; }

build=$(realpath "${1:-build-bench}")
idle_seconds=${2:-60}
rounds=${3:-5}
for file in "$build/dialsentryd" "$build/bench/service_floor"; do
    [ -x "$file" ] || { echo "$file is missing: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

load() { cut -d ' ' -f 1-3 /proc/loadavg; }
echo "load average at start: $(load)"

# A private bus whose configuration names no service folder, so nothing real can start on it.
write_open_bus_config "$work/bus.conf" system "unix:dir=$work"
dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1 >"$work/bus"
pids+=("$(sed -n 2p "$work/bus")")
DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p "$work/bus")
export DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS=disabled:
/usr/bin/python3 -m dbusmock --system -t "$nm_template" >"$work/mock.log" 2>&1 &
pids+=($!)
gdbus wait --system --timeout 10 "$nm_service"
add_device
activate "$(add_profile Casa)" >/dev/null

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
peak_kb() { awk '/VmHWM/ { print $2 }' /proc/"$1"/status; }
spread() { # values... -> "min / median / max"
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.2f / %.2f / %.2f", v[1], m, v[NR] }'
}

service_us=() floor_us=() cpu_ratio=() service_mb=() floor_mb=() rss_ratio=()
for ((round = 1; round <= rounds; round++)); do
    rm -rf "$work/config" "$work/state"
    mkdir -m 755 "$work/config" && mkdir -m 700 "$work/state"
    # The record goes to standard error, away from the machine's journal.
    CONFIGURATION_DIRECTORY="$work/config" STATE_DIRECTORY="$work/state" \
        bash tests/support/without_journal.sh "$build/dialsentryd" 2>>"$work/service.log" &
    service=$!
    "$build/bench/service_floor" &
    floor=$!
    pids+=("$service" "$floor")
    until gdbus call --system -d it.quorvel.Dialsentry1 -o /it/quorvel/Dialsentry1 \
        -m org.freedesktop.DBus.Properties.Get it.quorvel.Dialsentry1 ActiveConnections 2>/dev/null |
        grep -q "'Casa'"; do
        sleep 0.1
    done
    sleep 3 # the first checks
    service_before=$(cpu_ns "$service") floor_before=$(cpu_ns "$floor")
    sleep "$idle_seconds"
    service_used=$(($(cpu_ns "$service") - service_before))
    floor_used=$(($(cpu_ns "$floor") - floor_before))
    service_us+=("$(awk -v n="$service_used" -v s="$idle_seconds" 'BEGIN { print n / s / 1e3 }')")
    floor_us+=("$(awk -v n="$floor_used" -v s="$idle_seconds" 'BEGIN { print n / s / 1e3 }')")
    cpu_ratio+=("$(awk -v a="$service_used" -v b="$floor_used" 'BEGIN { print a / b }')")
    service_mb+=("$(awk -v k="$(peak_kb "$service")" 'BEGIN { print k / 1024 }')")
    floor_mb+=("$(awk -v k="$(peak_kb "$floor")" 'BEGIN { print k / 1024 }')")
    rss_ratio+=("$(awk -v a="$(peak_kb "$service")" -v b="$(peak_kb "$floor")" 'BEGIN { print a / b }')")
    echo "round $round: CPU ${service_us[-1]} / ${floor_us[-1]} us a second (ratio ${cpu_ratio[-1]}),"\
         "peak ${service_mb[-1]} / ${floor_mb[-1]} MiB (ratio ${rss_ratio[-1]}), load $(load)"
    kill "$service" "$floor"
    wait "$service" "$floor" 2>/dev/null || true
    grep -q 'CONNESSIONE' "$work/service.log" && { echo "the service hung up Casa: not idle" >&2; exit 1; }
done

echo "over $idle_seconds s, $rounds rounds, min / median / max:"
echo "idle CPU, dialsentryd:    $(spread "${service_us[@]}") us a second"
echo "idle CPU, floor:          $(spread "${floor_us[@]}") us a second"
echo "idle CPU, ratio:          $(spread "${cpu_ratio[@]}")"
echo "peak resident, dialsentryd: $(spread "${service_mb[@]}") MiB"
echo "peak resident, floor:       $(spread "${floor_mb[@]}") MiB"
echo "peak resident, ratio:       $(spread "${rss_ratio[@]}")"
echo "load average at end: $(load)"
