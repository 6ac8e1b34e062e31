#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd's schedules end to end:
# - SetSchedules is refused without polkit's grant of it.quorvel.dialsentry.manage
#   (NotAuthorized, nothing kept), a malformed time is InvalidTime whatever polkit says, and with
#   the grant the schedules are in force and kept in the state folder;
# - SIGTERM ends the service with status 0 and the end recorded, and the schedules survive the
#   restart;
# - at the scheduled minute every connection is hung up (HungUp, cause "scheduled") and logind
#   is asked to power off, forced (PowerOffWithFlags with no flag), as the PowerOff signal says;
# - SIGHUP reads the schedules file again: a hand edit counts, a garbage file is refused and
#   recorded, the schedules then off.
# The minute comes within seconds: after the restart the service runs with a time zone whose
# offset has seconds, chosen so that its next local minute starts a few seconds later; before it,
# in a zone twelve hours away, so that the minute cannot come early.
#
# Usage: service_schedules_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf

start_mocked_machine
schedules="$state_dir/schedules"

start_service TZ=XDS-12
monitor_signals "$work/signals.log"

schedule_properties() {
    echo "$(property DisconnectEnabled) $(property DisconnectTime) $(property ShutdownEnabled) $(property ShutdownTime)"
}
[[ $(schedule_properties) == "false '00:00' false '00:00'" ]] ||
    fail "a first start has schedules: $(schedule_properties)"

# --- Refused without the grant: nothing changes, nothing is kept.
refusal=$(service_call SetSchedules true "'12:00'" true "'12:00'" 2>&1) &&
    fail "SetSchedules acted without polkit's grant"
[[ $refusal == *it.quorvel.Dialsentry1.Error.NotAuthorized* && $refusal == *it.quorvel.dialsentry.manage* ]] ||
    fail "the refusal is $refusal"
[[ $(schedule_properties) == "false '00:00' false '00:00'" ]] || fail "a refused call set $(schedule_properties)"
[[ ! -e $schedules ]] || fail "a refused call wrote $(cat "$schedules")"

# --- A malformed time, with or without the grant, is the caller's mistake.
huge=$(head -c 10000 /dev/zero | tr '\0' 9)
for grant_it in no yes; do
    [[ $grant_it == yes ]] && grant it.quorvel.dialsentry.manage
    for bad in 24:00 12:60 1:00 12:0 7:5 1200 '' ab:cd 12:345 12:00:00 ' 12:00' -1:30 '١٢:٣٠' "$huge:00"; do
        for place in disconnect shutdown; do
            # Quoted as GVariant text, so that gdbus takes each for the string it is.
            if [[ $place == disconnect ]]; then
                arguments=(true "'$bad'" false "'10:00'")
            else
                arguments=(false "'10:00'" true "'$bad'")
            fi
            refusal=$(service_call SetSchedules "${arguments[@]}" 2>&1) &&
                fail "SetSchedules took the $place time '${bad:0:20}'"
            [[ $refusal == *it.quorvel.Dialsentry1.Error.InvalidTime* ]] ||
                fail "the $place time '${bad:0:20}' was refused with $refusal"
        done
    done
done
[[ $(schedule_properties) == "false '00:00' false '00:00'" ]] || fail "a malformed time set $(schedule_properties)"
[[ ! -e $schedules ]] || fail "a malformed time wrote $(cat "$schedules")"
echo "SetSchedules: refused without polkit, InvalidTime for a malformed time"

# --- Granted: in force at once, and kept. The minute starts `lead` seconds from now in the zone
# of the restarted service.
readonly lead=15
now=$(date +%s)
offset=$(((60 - (now + lead) % 60) % 60))
zone="XDS-00:00:$(printf '%02d' "$offset")"
minute=$(TZ=$zone date -d "@$((now + lead))" +%H:%M)
service_call SetSchedules true "$minute" true "$minute" >/dev/null
expected="true '$minute' true '$minute'"
[[ $(schedule_properties) == "$expected" ]] || fail "SetSchedules gave $(schedule_properties)"
grep -qx "disconnect-time=$minute" "$schedules" || fail "the schedules file holds $(cat "$schedules")"
wait_until 10 "PropertiesChanged that tells the new schedules" grep -qF \
    "'DisconnectTime': <'$minute'>" "$work/signals.log"

# --- SIGTERM: status 0, the end recorded; the schedules survive the restart.
stop_service
((service_status == 0)) || fail "SIGTERM ended the service with status $service_status"
grep -q '^<6>Dialsentry terminato: segnale SIGTERM' "$service_log" || fail "the end is not recorded"
start_service TZ="$zone"
[[ $(schedule_properties) == "$expected" ]] || fail "after a restart the schedules are $(schedule_properties)"
echo "SetSchedules with polkit's grant: in force, kept across a restart"

# --- The minute: the connection is hung up and the machine powered off, forced.
activate "$casa" >/dev/null
wait_until 10 "Casa seen active" property_is ActiveConnections "['Casa']"
[[ $(power_offs) == '(@a(tav) [],)' ]] || fail "a power-off came early: $(power_offs)"
wait_until $((lead + 10)) "scheduled hang-up" grep -qF "'cause': <'scheduled'>" "$work/signals.log"
grep -F "'cause': <'scheduled'>" "$work/signals.log" | grep -qF "'hungUp': <['Casa']>" ||
    fail "the scheduled hang-up did not hang up Casa: $(grep -F HungUp "$work/signals.log")"
wait_until 5 "power-off requested" grep -qF "$service_name.PowerOff ('accepted', '$minute', '')" \
    "$work/signals.log"
[[ $(power_offs) == *"[<uint64 0>]"* ]] || fail "logind was not asked a forced power-off: $(power_offs)"
grep -q "^<[0-9]>Spegnimento computer alle $minute: richiesta accolta" "$service_log" ||
    fail "the power-off is not recorded"
echo "at $minute: Casa hung up, power-off requested (forced)"

# --- SIGHUP: the file is read again.
printf 'disconnect-enabled=no\ndisconnect-time=7:05\nshutdown-enabled=yes\nshutdown-time=23:59\n' \
    >"$schedules"
kill -HUP "$service_pid"
wait_until 5 "the edited schedules" property_is ShutdownTime "'23:59'"
[[ $(schedule_properties) == "false '07:05' true '23:59'" ]] ||
    fail "after SIGHUP the schedules are $(schedule_properties)"
printf 'shutdown-enabled=maybe\n' >"$schedules"
kill -HUP "$service_pid"
wait_until 5 "schedules off after a garbage file" property_is ShutdownEnabled false
grep -q '^<[0-9]>Orari non letti, restano spenti: riga non valida' "$service_log" ||
    fail "the garbage schedules file is not recorded"
kill -0 "$service_pid" || fail "SIGHUP ended the service"
echo "SIGHUP: the schedules file read again; a garbage one refused and recorded"

echo PASS
