#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd on pppd, as root, end to end: a pppd that root started ("call rogue", a peer that
# /etc/ppp/peers does not hold) cannot be ended by an ordinary user's program, and the service
# hangs it up, with the listed one ("call isp") that was up beside it; alone, the listed one
# stays up. The service runs with the unit's capabilities only (CAP_KILL, CAP_NET_ADMIN,
# CAP_SYS_PTRACE), no new privileges, and the unit's system call rules (unit_sandbox, see
# service_sandbox_e2e.sh).
#
# The service scans /proc and /etc/ppp/peers. The test runs through support/own_processes.sh,
# whose empty /etc/ppp/peers is the test's own, and the peer isp is laid there. Everything then
# runs in a process and mount namespace of the test's own: its /proc shows the test's processes
# only, never the machine's (on which other tests' stand-in pppds may run), and /run is empty (no
# pid file of the machine's, no journal); that /proc holds the process folders alone, as the
# unit's ProcSubset=pid makes it. The stand-in pppd is a binary named pppd, as the kernel must
# name it.
#
# Usage: service_pppd_e2e.sh DIALSENTRYD BUS_POLICY STAND_IN_PPPD UNIT_SANDBOX UNIT_FILE
set -euo pipefail
stand_in_pppd=$3
unit_sandbox=$4
unit_file=$5
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf unshare systemd-analyze
[[ $(basename "$stand_in_pppd") == pppd ]] || fail "the stand-in $stand_in_pppd is not named pppd"

# No NetworkManager on the bus: the service guards pppd.
start_system_bus
make_service_folders
[[ $(findmnt -no SOURCE /etc/ppp/peers 2>/dev/null) == dialsentry-peers ]] ||
    fail "/etc/ppp/peers is not the test's own: run the test through support/own_processes.sh"
: >/etc/ppp/peers/isp
unit_system_calls "$unit_file" "$work/calls"
monitor_signals "$work/signals.log"

# shellcheck disable=SC2016 # expanded in the namespace
inside='
set -euo pipefail
work=$1 dialsentryd=$2 stand_in_pppd=$3 unit_sandbox=$4 capabilities=$5 asan_options=$6
mount -t tmpfs tmpfs /run
mount -t proc -o subset=pid proc /proc # ProcSubset=pid, as the unit asks
(exec -a pppd "$stand_in_pppd" call rogue) & rogue=$!
(exec -a pppd "$stand_in_pppd" call isp) & isp=$!
sleep 0.2 # both have become pppd
if setpriv --reuid=nobody --regid=nogroup --clear-groups kill -TERM "$rogue" 2>"$work/nobody-kill.log"; then
    echo "an ordinary user ended root'"'"'s pppd" >"$work/outcome"
    exit 1
fi
CONFIGURATION_DIRECTORY="$work/config" STATE_DIRECTORY="$work/state" ASAN_OPTIONS=$asan_options \
    setpriv --bounding-set="-all,$capabilities" --no-new-privs \
    "$unit_sandbox" "$work/calls" "$dialsentryd" >"$work/service.log" 2>&1 & service=$!
rogue_status=0 isp_status=0
wait "$rogue" || rogue_status=$?
wait "$isp" || isp_status=$?
(exec -a pppd "$stand_in_pppd" call isp) & isp=$!
sleep 2.5 # two checks of the service
alone=gone
kill -0 "$isp" 2>/dev/null && alone=up
kill -TERM "$service" 2>/dev/null || true # one that ended by itself tells its status below
service_status=0
wait "$service" || service_status=$?
kill "$isp" 2>/dev/null || true
echo "rogue=$rogue_status isp=$isp_status isp-alone=$alone service=$service_status" >"$work/outcome"
'
unshare --pid --fork --mount-proc --mount --kill-child \
    bash -c "$inside" inside "$work" "$dialsentryd" "$stand_in_pppd" "$unit_sandbox" \
    "$(unit_capabilities "$unit_file")" "$(without_leak_check | cut -d= -f2-)" &
isolated+=($!)
wait_until 30 "the namespace's outcome" test -s "$work/outcome"

grep -q 'Operation not permitted' "$work/nobody-kill.log" ||
    fail "an ordinary user's kill was not refused: $(cat "$work/nobody-kill.log" "$work/outcome")"
echo "an ordinary user cannot end root's pppd: $(cat "$work/nobody-kill.log")"
# 143: ended by SIGTERM, as poff ends a pppd.
[[ $(cat "$work/outcome") == "rogue=143 isp=143 isp-alone=up service=0" ]] ||
    fail "in the namespace: $(cat "$work/outcome")"
grep -q "^<4>«rogue» non autorizzata. CONNESSIONE INTERROTTA!" "$work/service.log" ||
    fail "the hang-up of rogue is not recorded"
grep -F "$service_name.HungUp" "$work/signals.log" | grep -qF "'unauthorized': <['rogue']>" ||
    fail "no HungUp names rogue: $(grep -F HungUp "$work/signals.log")"
grep -q '^<6>Dialsentry avviato: Accesso Remoto con pppd' "$work/service.log" ||
    fail "the service did not guard pppd"
recorded_check_mode_is_expected "$work/service.log"
echo "the service, confined as its unit asks, hangs up root's unlisted pppd; the listed one alone stays up"

echo PASS
