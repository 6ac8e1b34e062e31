#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dialsentryd's two ways of checking side by side in one sitting, each beside its floor (a bare
# QCoreApplication with a one-second timer and a QtDBus connection, bench/service_floor.cpp), on
# a private system bus with python3-dbusmock's NetworkManager and never the real one:
#   before        an earlier dialsentryd, given as OLD_DIALSENTRYD (optional), which checks
#                 every second;
#   every-second  this build's, in a process namespace of its own, where the kernel's process
#                 events are not had;
#   events        the same, with the machine's process events handed to it
#                 (tests/support/machine_process_events.cpp): it checks on events.
# Every variant runs in a process and mount namespace of its own (tests/support/own_processes.sh),
# so it sees, and ends, no pppd of the machine's. For each, over ROUNDS rounds of IDLE_SECONDS,
# with the profile "Casa" connected and authorized: CPU (/proc/PID/task/*/schedstat) and wakes
# (the context switches of /proc/PID/task/*/status, per 10 s) of the service and of its floor
# started at the same moment, and the ratios, round by round; then, over RUNS runs, the time from
# an activation of a profile made after the snapshot to its DeactivateConnection
# (bench/nm_reaction.py), and from the exec of a root pppd for a peer no phonebook holds to its
# SIGTERM (bench/reaction_bench.cpp). Figures are min / median / max.
#
#   bench/service_modes.sh [BUILD_FOLDER, default build-bench] [IDLE_SECONDS, default 30]
#                          [ROUNDS, default 3] [RUNS, default 30] [OLD_DIALSENTRYD]
# BUILD_FOLDER must be configured with -DDIALSENTRY_TESTS=ON -DDIALSENTRY_BENCH=ON and built.
# Runs as root, as the service does, in the machine's own process namespace.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} == --inside ]]; then
    shift
    source bench/service_modes_inside.sh
    exit
fi

[ "$(id -u)" -eq 0 ] || { echo "run as root, as the service runs" >&2; exit 1; }
build=$(realpath "${1:-build-bench}")
idle_seconds=${2:-30}
rounds=${3:-3}
runs=${4:-30}
old=${5:-}
for file in "$build/dialsentryd" "$build/bench/service_floor" "$build/bench/reaction_bench" \
    "$build/tests/stand-in/pppd" "$build/tests/machine_process_events"; do
    [ -x "$file" ] || { echo "$file is missing: build it first" >&2; exit 1; }
done
echo "load average at start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
variant() { # LABEL DIALSENTRYD [WRAPPER]
    echo "=== $1"
    "${@:3}" tests/support/own_processes.sh bash bench/service_modes.sh --inside "$1" "$2" \
        "$build" "$idle_seconds" "$rounds" "$runs"
}
[[ -z $old ]] || variant before "$(realpath "$old")"
variant every-second "$build/dialsentryd"
variant events "$build/dialsentryd" "$build/tests/machine_process_events"
echo "load average at end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
