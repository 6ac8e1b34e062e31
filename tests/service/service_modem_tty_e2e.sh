#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd and a modem's tty, as root, end to end, confined as its unit asks (its
# capabilities, no new privileges, its system call rules: see service_pppd_e2e.sh). The modem is
# a pseudo-terminal, presented as the machine's ttyACM0 in a mount namespace of the test's own:
# a /sys/class/tty there holds ttyACM0, the port of a USB interface of the class of AT-command
# modems (02/02/01) with the pseudo-terminal's number, and a /dev there holds a node ttyACM0 of
# that number (the pseudo-terminal's own, bound there), beside the machine's /dev/null, /dev/pts
# and the like. The service reads the
# places it always reads: nothing in it is told of the test.
#
# On the "modem", ModemManager and the pppd of the listed peer isp hold the port, and stay up;
# then a minicom opens it to write a dial command: it is ended by SIGTERM, and with it the pppd
# of isp, as every connection is when one is not authorized; ModemManager stays up. The hang-up
# is recorded once and told once (HungUp), naming "ttyACM0 (minicom)".
#
# Usage: service_modem_tty_e2e.sh DIALSENTRYD BUS_POLICY STAND_IN_HOLDERS UNIT_SANDBOX UNIT_FILE
set -euo pipefail
holders=$3
unit_sandbox=$4
unit_file=$5
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv unshare systemd-analyze
for program in minicom ModemManager pppd; do
    [[ -x $holders/$program ]] || fail "no stand-in $holders/$program"
done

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
work=$1 dialsentryd=$2 holders=$3 unit_sandbox=$4 capabilities=$5 asan_options=$6
mount -t tmpfs tmpfs /run
mount -t proc -o subset=pid proc /proc # ProcSubset=pid, as the unit asks
# The modem: a pseudo-terminal whose near end keeps what the programs write to it.
/usr/bin/python3 -c "
import os, sys
near, far = os.openpty()
print(os.ttyname(far), os.major(os.fstat(far).st_rdev), os.minor(os.fstat(far).st_rdev), flush=True)
os.close(far)
with open(sys.argv[1], \"ab\", buffering=0) as written:
    while True:
        try:
            written.write(os.read(near, 4096))
        except OSError:
            pass
" "$work/modem.log" >"$work/pty" & modem=$!
for _ in $(seq 100); do [[ -s $work/pty ]] && break; sleep 0.05; done
read -r far major minor <"$work/pty"
mkdir "$work/machine-dev"
mount --rbind /dev "$work/machine-dev"
mount -t tmpfs -o mode=0755 dialsentry-dev /dev
for node in null zero full random urandom tty ptmx; do
    touch "/dev/$node"
    mount --bind "$work/machine-dev/$node" "/dev/$node"
done
mkdir /dev/pts
mount --bind "$work/machine-dev/pts" /dev/pts
# The far end itself: the kernel opens a pseudo-terminal by its node in /dev/pts alone.
touch /dev/ttyACM0
mount --bind "$work/machine-dev/${far#/dev/}" /dev/ttyACM0
mount -t tmpfs dialsentry-sys /sys/class/tty
mkdir -p /sys/class/tty/usb/1-1:1.0 /sys/class/tty/ttyACM0
printf "02\n" >/sys/class/tty/usb/1-1:1.0/bInterfaceClass
printf "02\n" >/sys/class/tty/usb/1-1:1.0/bInterfaceSubClass
printf "01\n" >/sys/class/tty/usb/1-1:1.0/bInterfaceProtocol
printf "%s:%s\n" "$major" "$minor" >/sys/class/tty/ttyACM0/dev
ln -s ../usb/1-1:1.0 /sys/class/tty/ttyACM0/device

written() { grep -qF "$1" "$work/modem.log" 2>/dev/null; }
wait_written() { for _ in $(seq 200); do written "$1" && return 0; sleep 0.05; done; return 1; }
hold() { # PROGRAM TEXT ARGUMENTS...: a stand-in holder of the modem, its pid in $held
    (export STAND_IN_PORT=/dev/ttyACM0 STAND_IN_WRITE=$2; exec -a "${3:-$1}" "$holders/$1" "${@:4}") &
    held=$!
    wait_written "$2" || { echo "$1 did not write to the modem" >"$work/outcome"; exit 1; }
}
hold ModemManager "AT+CGMI" /usr/sbin/ModemManager; modem_manager=$held
hold pppd "ATDT*99#" pppd call isp; pppd=$held
CONFIGURATION_DIRECTORY="$work/config" STATE_DIRECTORY="$work/state" ASAN_OPTIONS=$asan_options \
    setpriv --bounding-set="-all,$capabilities" --no-new-privs \
    "$unit_sandbox" "$work/calls" "$dialsentryd" >"$work/service.log" 2>&1 & service=$!
for _ in $(seq 400); do grep -q "Dialsentry avviato" "$work/service.log" 2>/dev/null && break; sleep 0.05; done
sleep 2 # two checks of the service once it has started
alone=gone
kill -0 "$pppd" 2>/dev/null && kill -0 "$modem_manager" 2>/dev/null && alone=up
# The service may end it between its open of the port and its write: that the port was opened
# is all it takes.
(export STAND_IN_PORT=/dev/ttyACM0 STAND_IN_WRITE=ATDT0900123456; exec -a minicom "$holders/minicom" -D /dev/ttyACM0) &
minicom=$!
minicom_status=0 pppd_status=0
wait "$minicom" || minicom_status=$?
wait "$pppd" || pppd_status=$?
sleep 1.5 # more checks, which must tell nothing more
manager=gone
kill -0 "$modem_manager" 2>/dev/null && manager=up
kill -TERM "$service" 2>/dev/null || true
service_status=0
wait "$service" || service_status=$?
kill "$modem_manager" "$modem" 2>/dev/null || true
echo "held-alone=$alone minicom=$minicom_status pppd=$pppd_status modem-manager=$manager service=$service_status" >"$work/outcome"
'
unshare --pid --fork --mount-proc --mount --kill-child \
    bash -c "$inside" inside "$work" "$dialsentryd" "$holders" "$unit_sandbox" \
    "$(unit_capabilities "$unit_file")" "$(without_leak_check | cut -d= -f2-)" &
isolated+=($!)
wait_until 30 "the namespace's outcome" test -s "$work/outcome"

# 143: ended by SIGTERM.
[[ $(cat "$work/outcome") == "held-alone=up minicom=143 pppd=143 modem-manager=up service=0" ]] ||
    fail "in the namespace: $(cat "$work/outcome")"
echo "ModemManager and the pppd of isp hold the modem unharmed; minicom is ended, isp with it"
recorded=$(grep -c "«ttyACM0 (minicom)» non autorizzata" "$work/service.log" || true)
((recorded == 1)) || fail "the hang-up of minicom is recorded $recorded times"
grep -q "^<4>«ttyACM0 (minicom)» non autorizzata. CONNESSIONE INTERROTTA!" "$work/service.log" ||
    fail "the hang-up of minicom is not recorded as a hang-up"
told=$(grep -F "$service_name.HungUp" "$work/signals.log" | grep -cF "'unauthorized': <['ttyACM0 (minicom)']>" || true)
((told == 1)) || fail "HungUp names minicom $told times: $(grep -F HungUp "$work/signals.log")"
hung_up=$(grep -cF "$service_name.HungUp" "$work/signals.log" || true)
((hung_up == 1)) || fail "$hung_up HungUp signals, not one"
echo "the hang-up is recorded once and told once"

echo PASS
