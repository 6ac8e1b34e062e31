#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd when its clock steps over the scheduled minutes, as after a suspend or a clock set
# forward: the service's own clock (libfaketime, whose time the test sets through a file) jumps
# from 10:29 to 10:40 over a scheduled hang-up at 10:30 and a scheduled power-off at 10:31.
# - The hang-up is carried out at the next check, late, and the record and the HungUp signal say
#   so; the authorized connection that was up is hung up.
# - The power-off is not carried out late, since a machine resumed hours later must not switch
#   off under its user's hands: logind is never asked, and the record and the PowerOff signal
#   tell of the miss.
#
# Usage: service_missed_minute_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus stdbuf
faketime_library=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
[[ -n $faketime_library ]] || fail "libfaketime is missing (package faketime)"

start_mocked_machine
printf '%s\n' disconnect-enabled=yes disconnect-time=10:30 shutdown-enabled=yes \
    shutdown-time=10:31 >"$state_dir/schedules"

# The service's wall clock comes from this file, read afresh at every reading; its monotonic clock,
# which its timers follow, stays the machine's.
clock="$work/clock"
echo "@2026-12-15 10:29:00" >"$clock"
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
service_wrapper=(env LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$clock"
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS="$asan_options")
start_service TZ=UTC
monitor_signals "$work/signals.log"
[[ $(property DisconnectTime) == "'10:30'" && $(property ShutdownTime) == "'10:31'" ]] ||
    fail "the kept schedules were not read: $(property DisconnectTime) $(property ShutdownTime)"
casa_up=$(activate "$casa")
wait_until 10 "Casa seen active" property_is ActiveConnections "['Casa']"
sleep 2 # checks at 10:29, before the scheduled minutes
is_active "$casa_up" || fail "Casa was hung up before the scheduled minute"

echo "@2026-12-15 10:40:00" >"$clock"
wait_until 10 "the late scheduled hang-up" is_gone "$casa_up"
wait_until 10 "the record of the late hang-up" grep -qF \
    "Chiusura programmata delle connessioni, eseguita in ritardo" "$service_log"
# The signals reach their monitor on a way of their own: one may come after the record.
told_late() { grep -F "$service_name.HungUp" "$work/signals.log" | grep -qF "'late': <true>"; }
wait_until 10 "HungUp that says late" told_late
echo "a scheduled hang-up whose minute went by unseen is carried out at the next check, late"

wait_until 10 "the record of the missed power-off" grep -qF \
    "Spegnimento computer alle 10:31 non eseguito" "$service_log"
wait_until 10 "PowerOff signal that tells of the miss" grep -qF \
    "$service_name.PowerOff ('missed', '10:31'" "$work/signals.log"
sleep 2
[[ $(power_offs) == "(@a(tav) [],)" ]] || fail "logind was asked to power off: $(power_offs)"
(($(grep -cF "non eseguito" "$service_log") == 1)) || fail "the miss was recorded more than once"
echo "a scheduled power-off whose minute went by unseen is not carried out, and told once"

echo PASS
