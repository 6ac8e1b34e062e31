#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd does its work under the confinement its unit asks of systemd, as far as it can be
# laid without systemd: the unit's capability bounding set and NoNewPrivileges (setpriv), and its
# SystemCallFilter=, SystemCallErrorNumber=, SystemCallArchitectures=, RestrictAddressFamilies=
# and MemoryDenyWriteExecute= as seccomp filters (unit_sandbox), with the system call groups
# expanded by `systemd-analyze syscall-filter` from the unit file itself. First the sandbox is
# shown to bite (a call outside the groups, an IP socket, writable code fail); then the service,
# inside it, starts and tells systemd so, takes its snapshot, hangs up a connection made after
# it, keeps schedules set with polkit's grant, reads them again at SIGHUP and ends on SIGTERM
# with status 0.
#
# Usage: service_sandbox_e2e.sh DIALSENTRYD BUS_POLICY UNIT_SANDBOX UNIT_FILE
set -euo pipefail
unit_sandbox=$3
unit_file=$4
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf systemd-analyze

# --- The unit's confinement.
unit_system_calls "$unit_file" "$work/calls"
grep -qx SystemCallErrorNumber=EPERM "$unit_file" || fail "the unit no longer answers refused calls with EPERM"
grep -qx 'RestrictAddressFamilies=AF_UNIX AF_NETLINK' "$unit_file" || fail "the unit's address families changed"
grep -qx 'MemoryDenyWriteExecute=yes' "$unit_file" || fail "the unit no longer denies writable code"
capabilities=$(unit_capabilities "$unit_file")
[[ $capabilities == +kill,+net_admin,+sys_ptrace ]] || fail "the unit's capabilities are $capabilities"
grep -qx setpriority "$work/calls" && fail "setpriority, of @resources, is allowed"
grep -qx sendmsg "$work/calls" || fail "sendmsg is not allowed: the groups did not expand"
echo "the unit allows $(wc -l <"$work/calls") system calls"

sandbox=(env "$(without_leak_check)" setpriv --bounding-set="-all,$capabilities" --no-new-privs
         "$unit_sandbox" "$work/calls")

# --- The sandbox bites.
refused=$("${sandbox[@]}" /usr/bin/nice -n 1 /bin/true 2>&1) || true
[[ $refused == *"Operation not permitted"* ]] || fail "a call of @resources was not refused: $refused"
refused=$("${sandbox[@]}" /usr/bin/python3 -c 'import socket; socket.socket(socket.AF_INET)' 2>&1) &&
    fail "an IP socket was made in the sandbox"
[[ $refused == *"Address family not supported"* ]] || fail "an IP socket failed with $refused"
refused=$("${sandbox[@]}" /usr/bin/python3 -c 'import mmap; mmap.mmap(-1, 4096, prot=mmap.PROT_WRITE | mmap.PROT_EXEC)' 2>&1) &&
    fail "writable code was mapped in the sandbox"
[[ $refused == *"Operation not permitted"* ]] || fail "writable code failed with $refused"
echo "the sandbox refuses a call of @resources, an IP socket and writable code"

# --- The service inside it.
start_mocked_machine
/usr/bin/python3 -u -c '
import socket, sys
listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
listener.bind(sys.argv[1])
while True:
    print(listener.recv(4096).decode("utf-8", "replace").replace("\n", " "), flush=True)
' "$work/notify.socket" >"$work/notify" 2>"$work/notify-listener.log" &
children+=($!)
wait_until 5 "notification socket" test -S "$work/notify.socket"

service_wrapper=("${sandbox[@]}")
start_service NOTIFY_SOCKET="$work/notify.socket" WATCHDOG_USEC=3000000
# CAP_KILL (5), CAP_NET_ADMIN (12) and CAP_SYS_PTRACE (19), no other.
[[ $(awk '/^CapEff/ { print $2 }' /proc/"$service_pid"/status) == 0000000000081020 ]] ||
    fail "the service's capabilities are $(grep ^Cap /proc/"$service_pid"/status)"
[[ $(awk '/^Seccomp:/ { print $2 }' /proc/"$service_pid"/status) == 2 ]] || fail "the service is not filtered"
[[ $(awk '/^NoNewPrivs:/ { print $2 }' /proc/"$service_pid"/status) == 1 ]] || fail "no NoNewPrivileges"
wait_until 5 "READY=1" grep -q '^READY=1' "$work/notify"
wait_until 5 "WATCHDOG=1" grep -qx 'WATCHDOG=1' "$work/notify"
property_is AuthorizedNames "['Casa']" || fail "the snapshot authorizes $(property AuthorizedNames)"
[[ $(tr -d '\r' <"$state_dir/Dialsentry.dat") == Casa ]] || fail "no snapshot in the state folder"

intruso_active=$(activate "$(add_profile Intruso)")
wait_until 10 "Intruso hung up" is_gone "$intruso_active"
grant it.quorvel.dialsentry.manage
service_call SetSchedules true "'21:15'" false "'06:30'" >/dev/null
grep -qx 'disconnect-time=21:15' "$state_dir/schedules" || fail "the schedules were not kept"
printf 'disconnect-enabled=no\ndisconnect-time=21:15\nshutdown-enabled=yes\nshutdown-time=06:30\n' \
    >"$state_dir/schedules"
kill -HUP "$service_pid"
wait_until 5 "schedules read again" property_is ShutdownEnabled true
stop_service
((service_status == 0)) || fail "SIGTERM ended the sandboxed service with status $service_status"
if grep -i 'not permitted\|denied' "$service_log"; then fail "the service met refusals (above)"; fi
echo "inside the sandbox the service starts, notifies, snapshots, hangs up, keeps and re-reads its schedules, and ends with status 0"

echo PASS
