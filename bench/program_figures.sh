#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Figures of the whole program, on both Remote Access backends side by side, each on an X server
# of its own (Xvfb) and never on the real system bus:
#   pppd            the system bus pointed at nothing, so the program falls back to pppd and
#                   scans /proc once a second;
#   NetworkManager  a private bus with python3-dbusmock's NetworkManager, as scripts/demo does,
#                   with one Remote Access profile, "Casa", not connected.
#
# Every program runs in a process namespace of its own (unshare, as root): its /proc lists only
# its own processes, so the pppd backend can neither see nor signal any pppd of this machine
# (on a shared machine, other developers' tests start stand-in pppds). For the idle figure the
# namespace is filled with sleeping processes, as many as this machine's /proc lists, so that a
# tick's scan is as long as one of this machine's /proc.
#
# 1. Launch to first paint, LAUNCHES times on each backend, in turns: bench/first_paint starts
#    the program and grabs the middle of the screen until its window has been drawn.
# 2. Idle CPU: both programs started at once, their windows shown and no connection active;
#    after a few seconds to settle, the CPU time of all their threads over IDLE_SECONDS
#    (/proc/PID/task/*/schedstat, in ns), as a share of one core; and their peak resident
#    memory (VmHWM). Beside them, over the same seconds, the floor of waking once a second on
#    this machine (bench/idle_reference): a Qt window of the same size with a one-second timer,
#    and a bare poll(2) loop; each program's CPU is also given as a multiple of the window's, and
#    what it costs beyond the window for each process of its /proc at each one-second check.
#
#   bench/program_figures.sh [BUILD_FOLDER, default build-bench] [IDLE_SECONDS, default 60]
#                            [LAUNCHES, default 10]
# BUILD_FOLDER must hold dialsentry, bench/first_paint and bench/idle_reference (configure with
# -DDIALSENTRY_BENCH=ON). Runs as root, which unshare needs. PROCESSES=N fills each namespace to
# N processes instead of as many as this machine's /proc lists; BEFORE=FOLDER runs the dialsentry
# of that folder (another commit's build) beside, on both backends, as pppd-before and
# nm-before, so that a change is measured against what it changed in the same seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/support/open_bus_config.sh
source tests/support/mock_network_manager.sh
[ "$(id -u)" -eq 0 ] || { echo "run as root: each program gets a process namespace" >&2; exit 1; }

build=$(realpath "${1:-build-bench}")
idle_seconds=${2:-60}
launches=${3:-10}
before=${BEFORE:+$(realpath "$BEFORE")}
for file in "$build/dialsentry" "$build/bench/first_paint" "$build/bench/idle_reference" \
    ${before:+"$before/dialsentry"}; do
    [ -x "$file" ] || { echo "$file is missing: build it first" >&2; exit 1; }
done
programs=(pppd nm)
[ -n "$before" ] && programs+=(pppd-before nm-before)

work=$(mktemp -d)
pids=()
isolated_pids=() # unshare ignores SIGTERM while it waits for the program it runs
cleanup() {
    for pid in "${isolated_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

load() { cut -d ' ' -f 1-3 /proc/loadavg; }
echo "load average at start: $(load)"

# An X server of its own for each backend, so that the windows never cover each other.
start_display() { # name -> sets display_<name>
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display-$1" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 500); do [ -s "$work/display-$1" ] && break; sleep 0.01; done
    printf -v "display_$1" ':%s' "$(head -n 1 "$work/display-$1")"
}
for name in "${programs[@]}" reference; do start_display "${name/-/_}"; done

# A private bus with the NetworkManager mock; its configuration names no service folder, so
# nothing real can be started on it.
write_open_bus_config "$work/bus.conf" system "unix:dir=$work"
dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1 >"$work/bus"
pids+=("$(sed -n 2p "$work/bus")")
private_bus=$(sed -n 1p "$work/bus")
DBUS_SYSTEM_BUS_ADDRESS=$private_bus /usr/bin/python3 -m dbusmock --system -t "$nm_template" \
    >"$work/mock.log" 2>&1 &
pids+=($!)
DBUS_SYSTEM_BUS_ADDRESS=$private_bus gdbus wait --system --timeout 10 "$nm_service"
DBUS_SYSTEM_BUS_ADDRESS=$private_bus add_profile Casa >/dev/null

# Each backend runs its own copy of the program, so that its Dialsentry.dat lands beside it.
for name in "${programs[@]}"; do
    mkdir -p "$work/$name/home" && mkdir -m 700 "$work/$name/runtime"
    from=$build
    [[ $name = *-before ]] && from=$before
    cp "$from/dialsentry" "$work/$name/dialsentry"
done
mkdir -m 700 "$work/reference"
isolated=(unshare --pid --fork --mount-proc --kill-child)
processes=${PROCESSES:-$(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)}

environment() { # program -> sets the array env_args: that program's environment for env(1)
    local display="display_${1/-/_}" bus=unix:path=/nonexistent
    [ "${1%-before}" = nm ] && bus=$private_bus
    env_args=(HOME="$work/$1/home" XDG_RUNTIME_DIR="$work/$1/runtime" DISPLAY="${!display}"
              DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS="$bus")
}

spread() { # values... -> "min / median / max"
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.0f / %.0f / %.0f", v[1], m, v[NR] }'
}

# 1. Launch to first paint.
declare -A painted=()
for ((i = 0; i < launches; i++)); do
    for backend in "${programs[@]}"; do
        environment "$backend"
        line=$(env "${env_args[@]}" "$build/bench/first_paint" -- \
            "${isolated[@]}" "$work/$backend/dialsentry")
        painted[$backend]+="$(sed -E 's/.*first_paint_ms=([0-9.]+).*/\1/' <<<"$line") "
        echo "$backend: $line"
    done
done
for backend in "${programs[@]}"; do
    ((launches > 0)) || break
    # shellcheck disable=SC2086
    echo "launch to first paint, $backend, ms (min / median / max of $launches): $(spread ${painted[$backend]})"
done

# 2. Idle CPU and peak memory, every program at once, beside the floor.
declare -A program=()
for backend in "${programs[@]}"; do
    environment "$backend"
    # shellcheck disable=SC2016
    env "${env_args[@]}" "${isolated[@]}" bash -c \
        'for ((i = 2; i < $1; i++)); do sleep infinity & done; exec "$2"' fill "$processes" \
        "$work/$backend/dialsentry" &
    isolated_pids+=($!)
    until program[$backend]=$(pgrep -P $! 2>/dev/null) &&
        [ "$(cat /proc/"${program[$backend]}"/comm 2>/dev/null)" = dialsentry ]; do
        sleep 0.05
    done
done
DISPLAY=$display_reference DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR="$work/reference" \
    "$build/bench/idle_reference" window &
pids+=($!)
program[window]=$!
"$build/bench/idle_reference" poll &
pids+=($!)
program[poll]=$!
for backend in "${programs[@]}"; do
    environment "$backend"
    until env "${env_args[@]}" xdotool search --onlyvisible --name 'Quorvel - Dialsentry' \
        >/dev/null 2>&1; do
        sleep 0.05
    done
done
sleep 3 # the first ticks, and the mirror of NetworkManager's connections read
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
declare -A used=()
for name in "${programs[@]}" window poll; do used[$name]=$(cpu_ns "${program[$name]}"); done
echo "idle for $idle_seconds s, $processes processes in each program's /proc (load average $(load))"
sleep "$idle_seconds"
for name in "${programs[@]}" window poll; do used[$name]=$(($(cpu_ns "${program[$name]}") - used[$name])); done
for name in "${programs[@]}" window poll; do
    awk -v ns="${used[$name]}" -v w="${used[window]}" -v s="$idle_seconds" -v n="$name" \
        'BEGIN { printf "idle CPU, %-12s %.4f %% of one core, %.0f us a second, %.2f times the window'"'"'s\n",
                 n ":", ns / (s * 1e7), ns / (s * 1e3), ns / w }'
done
# One check a second: what a program costs beyond the window, for each process of its /proc.
for name in "${programs[@]}"; do
    awk -v ns="${used[$name]}" -v w="${used[window]}" -v s="$idle_seconds" -v n="$name" -v p="$processes" \
        'BEGIN { printf "check CPU, %-12s %.2f us a process a check beyond the window, %d processes\n",
                 n ":", (ns - w) / (s * 1e3 * p), p }'
done
for backend in "${programs[@]}"; do
    echo "peak resident memory, $backend: $(awk '/VmHWM/ { print $2, $3 }' /proc/"${program[$backend]}"/status)"
done
echo "load average at end: $(load)"
