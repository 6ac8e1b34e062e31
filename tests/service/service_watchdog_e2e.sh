#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd and systemd's notification socket, end to end: the test binds the socket
# (AF_UNIX, datagrams) and starts the service as systemd does, with NOTIFY_SOCKET and a watchdog
# interval (WATCHDOG_USEC):
# - READY=1 comes once it guards, then WATCHDOG=1 from its event loop, at most twice an interval
#   and never an interval apart, in either way of checking (no tick drives it);
# - while its loop is held (SIGSTOP) nothing comes, so systemd's watchdog would end it; let go
#   (SIGCONT), WATCHDOG=1 comes again;
# - SIGTERM: STOPPING=1, status 0.
#
# Usage: service_watchdog_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus

readonly interval_us=3000000

start_system_bus
start_mock "$nm_template"
make_service_folders

# Each datagram on a line: the monotonic time it came, then its text on one line.
notify_log="$work/notify"
/usr/bin/python3 -u -c '
import socket, sys, time
listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
listener.bind(sys.argv[1])
print("bound", flush=True)
while True:
    message = listener.recv(4096).decode("utf-8", "replace")
    print("%.3f %s" % (time.monotonic(), message.replace("\n", " ")), flush=True)
' "$work/notify.socket" >"$notify_log" 2>"$work/notify-listener.log" &
children+=($!)
wait_until 5 "notification socket" test -S "$work/notify.socket"

start_service NOTIFY_SOCKET="$work/notify.socket" WATCHDOG_USEC="$interval_us"
wait_until 5 "READY=1" grep -q ' READY=1' "$notify_log"
watchdogs() { grep -c ' WATCHDOG=1$' "$notify_log" || true; }
more_watchdogs_than() { (($(watchdogs) > $1)); }
wait_until 12 "three WATCHDOG=1" more_watchdogs_than 2
# The gaps between them: never less than half an interval, never a whole one.
gaps=$(awk '/ WATCHDOG=1$/ { if (last) print $1 - last; last = $1 }' "$notify_log")
awk -v half="$((interval_us / 2))" -v whole="$interval_us" '
    { us = $1 * 1e6; if (us < half - 50000 || us >= whole) { bad = 1 } }
    END { exit bad }' <<<"$gaps" || fail "WATCHDOG=1 came at gaps of" $gaps "s"
echo "READY=1, then WATCHDOG=1 every" $gaps "s"

# --- Held: nothing comes. Let go: it comes again.
kill -STOP "$service_pid"
sleep 0.2 # a datagram under way has arrived
held=$(watchdogs)
sleep "$((interval_us / 1000000 + 1))"
(($(watchdogs) == held)) || fail "WATCHDOG=1 came while the service was held"
kill -CONT "$service_pid"
wait_until 3 "WATCHDOG=1 after the hold" more_watchdogs_than "$held"
echo "while held, no WATCHDOG=1 for $((interval_us / 1000000 + 1)) s; let go, it comes again"

# --- SIGTERM.
stop_service
((service_status == 0)) || fail "SIGTERM ended the service with status $service_status"
tail -n1 "$notify_log" | grep -q ' STOPPING=1$' || fail "no STOPPING=1 at the end: $(tail -n2 "$notify_log")"
echo "SIGTERM: STOPPING=1 and status 0"

echo PASS
