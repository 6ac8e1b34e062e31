#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd checking on events, end to end: with the checks it makes once every interval made an
# hour long (DIALSENTRY_TEST_CHECK_INTERVAL_MS, read by the test build alone), nothing but a
# reported change can lead it to check, and
# - a pppd that root starts for a peer the phonebook does not hold ("call rogue") is ended, with
#   SIGTERM, as soon as the kernel tells of its start;
# - a NetworkManager profile made after the snapshot is deactivated as soon as it connects;
# - the authorized ones stay up.
# It needs the kernel's process events, which the test gets from the machine's namespace
# (support/machine_process_events.cpp): the service must say it checks on events.
#
# Usage: service_on_events_e2e.sh DIALSENTRYD BUS_POLICY STAND_IN_PPPD
set -euo pipefail
stand_in_pppd=$3
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus
[[ $(basename "$stand_in_pppd") == pppd ]] || fail "the stand-in $stand_in_pppd is not named pppd"
[[ $(findmnt -no SOURCE /etc/ppp/peers 2>/dev/null) == dialsentry-peers ]] ||
    fail "/etc/ppp/peers is not the test's own: run the test through support/own_processes.sh"
[[ ${DIALSENTRY_EXPECTED_CHECK_MODE:-} == events ]] ||
    fail "run with the machine's process events and DIALSENTRY_EXPECTED_CHECK_MODE=events"

: >/etc/ppp/peers/isp
start_mocked_machine
start_service DIALSENTRY_TEST_CHECK_INTERVAL_MS=3600000
monitor_signals "$work/signals.log"
wait_until 10 "the first check" property_is State "'none'"
[[ $(property AuthorizedNames) == "['Casa', 'isp']" ]] ||
    fail "the snapshot authorizes $(property AuthorizedNames)"

# --- pppd: the listed one stays up, the rogue one is ended.
(exec -a pppd "$stand_in_pppd" call isp) &
isp=$!
children+=("$isp")
wait_until 10 "isp seen" property_is ActiveConnections "['isp']"
(exec -a pppd "$stand_in_pppd" call rogue) &
rogue=$!
rogue_ended() { ! kill -0 "$rogue" 2>/dev/null; }
wait_until 10 "the rogue pppd ended" rogue_ended
rogue_status=0
wait "$rogue" || rogue_status=$?
((rogue_status == 143)) || fail "the rogue pppd ended with status $rogue_status, not by SIGTERM"
wait_until 10 "HungUp for rogue" grep -qF "'unauthorized': <['rogue']>" "$work/signals.log"
echo "a rogue pppd is ended on the kernel's word of its start, with no check of an interval due"

# The hang-up asked every pppd to end, isp with it; isp comes back and stays up.
wait "$isp" 2>/dev/null || true
(exec -a pppd "$stand_in_pppd" call isp) &
isp=$!
children+=("$isp")
wait_until 10 "isp seen again" property_is ActiveConnections "['isp']"
kill "$isp"
wait "$isp" 2>/dev/null || true
wait_until 10 "isp's end seen" property_is ActiveConnections "@as []"

# --- NetworkManager: a profile made after the snapshot is deactivated as it connects.
forget_hang_ups
casa_active=$(activate "$casa")
wait_until 10 "Casa seen" property_is ActiveConnections "['Casa']"
(($(hang_up_count) == 0)) || fail "the authorized Casa was hung up: $(hang_ups)"
intruso_active=$(activate "$(add_profile Intruso vpn)")
wait_until 10 "Intruso deactivated" is_gone "$intruso_active"
hang_ups | grep -qF "'$intruso_active'" || fail "no DeactivateConnection of Intruso: $(hang_ups)"
echo "a profile made after the snapshot is deactivated as it connects, with no check of an interval due"
[[ $casa_active ]]

property_is CheckMode "'events'" || fail "the service checks $(property CheckMode) at the end"
stop_service
((service_status == 0)) || fail "SIGTERM ended the service with status $service_status"
echo PASS
