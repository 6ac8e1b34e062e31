#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd end to end on NetworkManager, as the machine's users see it through the system bus:
# - the snapshot of the profiles at start authorizes "Casa"; a profile made later, "Intruso",
#   is hung up as soon as it connects, with the authorized one (which never shields another),
#   and the HungUp signal names it;
# - an ordinary user reads the properties (Get, GetAll), introspects the service and receives
#   its signals, but may neither own its name nor set a property: the bus itself refuses;
# - HangUpAll reaches the service for anyone, and acts only with polkit's grant.
#
# Usage: service_guard_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf

start_mocked_machine
start_service
monitor_signals "$work/nobody-signals.log" as_nobody

# --- The snapshot, as anyone reads it.
nobody_property() {
    as_nobody gdbus call --system -d "$service_name" -o "$service_path" \
        -m org.freedesktop.DBus.Properties.Get "$service_name" "$1"
}
[[ $(nobody_property Backend) == "(<'NetworkManager'>,)" ]] ||
    fail "an ordinary user reads Backend as $(nobody_property Backend)"
[[ $(nobody_property AuthorizedNames) == "(<['Casa']>,)" ]] ||
    fail "the snapshot authorizes $(nobody_property AuthorizedNames), not Casa"
[[ $(nobody_property ListSource) == "(<'snapshot'>,)" ]] || fail "the list is not the snapshot"
[[ $(tr -d '\r' <"$state_dir/Dialsentry.dat") == Casa ]] ||
    fail "the state folder's snapshot holds $(od -c "$state_dir/Dialsentry.dat")"
all=$(as_nobody gdbus call --system -d "$service_name" -o "$service_path" \
    -m org.freedesktop.DBus.Properties.GetAll "$service_name")
for name in Backend CheckMode ListSource ListFile ListProblem AuthorizedNames ActiveConnections State \
    StateName StateReason StateReasonText LastHangUp DisconnectEnabled DisconnectTime \
    ShutdownEnabled ShutdownTime; do
    [[ $all == *"'$name': <"* ]] || fail "GetAll for an ordinary user lacks $name: $all"
done
as_nobody gdbus introspect --system -d "$service_name" -o "$service_path" >"$work/introspection" ||
    fail "an ordinary user cannot introspect the service"
grep -q 'SetSchedules' "$work/introspection" || fail "introspection lacks SetSchedules"
echo "an ordinary user reads every property and introspects the service"

# --- The authorized connection stays up; it is seen.
activate "$casa" >/dev/null
wait_until 10 "Casa seen active" property_is ActiveConnections "['Casa']"
property_is State "'active'" || fail "the state is $(property State) with Casa up"
(($(hang_up_count) == 0)) || fail "the authorized Casa was hung up: $(hang_ups)"

# --- A profile made after the snapshot connects: everything is hung up, and the signal says why.
intruso=$(add_profile Intruso vpn)
intruso_active=$(activate "$intruso")
wait_until 10 "Intruso hung up" is_gone "$intruso_active"
hung_up_signal() { grep -F "$service_name.HungUp" "$work/nobody-signals.log"; }
wait_until 10 "HungUp signal for an ordinary user" grep -qF "$service_name.HungUp" \
    "$work/nobody-signals.log"
signal=$(hung_up_signal | head -n1)
for expected in "'unauthorized': <['Intruso']>" "'cause': <'unauthorized'>" "'interrupted': <true>"; do
    [[ $signal == *"$expected"* ]] || fail "the HungUp signal lacks $expected: $signal"
done
[[ $signal == *"'hungUp': <['"* && $signal == *Intruso* && $signal == *Casa* ]] ||
    fail "the HungUp signal does not name both connections hung up: $signal"
[[ $(property LastHangUp) == *"'unauthorized': <['Intruso']>"* ]] ||
    fail "LastHangUp is $(property LastHangUp)"
wait_until 10 "StateChanged to interrupted for an ordinary user" grep -qF \
    "$service_name.StateChanged ('interrupted'" "$work/nobody-signals.log"
wait_until 10 "PropertiesChanged for an ordinary user" \
    grep -qF "org.freedesktop.DBus.Properties.PropertiesChanged ('$service_name'" \
    "$work/nobody-signals.log"
grep -q '^<4>«Intruso» non autorizzata. CONNESSIONE INTERROTTA!' "$service_log" ||
    fail "the hang-up of Intruso is not recorded"
echo "a connection made after the snapshot is hung up; HungUp names it, for anyone to hear"

# --- What the bus itself refuses an ordinary user.
refusal=$(as_nobody gdbus call --system -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.RequestName "$service_name" 0 2>&1) &&
    fail "an ordinary user may ask for the service's name: $refusal"
[[ $refusal == *AccessDenied* && $refusal == *"not allowed to own"* ]] ||
    fail "the refusal of the name is not the bus's: $refusal"
refusal=$(as_nobody gdbus call --system -d "$service_name" -o "$service_path" \
    -m org.freedesktop.DBus.Properties.Set "$service_name" ShutdownEnabled '<true>' 2>&1) &&
    fail "an ordinary user may set a property: $refusal"
[[ $refusal == *AccessDenied* && $refusal == *"Rejected send message"* ]] ||
    fail "the refusal of Set is not the bus's: $refusal"
service_owns_name || fail "the service lost its name"
echo "the bus refuses an ordinary user the name and Set"

# --- A service that cannot take its name says why: the bus's policy, or who holds it.
name_refused() { # LOG REASON
    grep -qF "dialsentryd: impossibile prendere il nome $service_name: $2" "$1" ||
        fail "the refused name is told as: $(cat "$1")"
}
status=0
CONFIGURATION_DIRECTORY="$config_dir" STATE_DIRECTORY="$work/nobody-state" \
    bash "$without_journal" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$dialsentryd" >"$work/nobody-service.log" 2>&1 || status=$?
((status == 1)) || fail "a service run by an ordinary user ended with $status"
name_refused "$work/nobody-service.log" "Connection \""
grep -qF "is not allowed to own the service \"$service_name\"" "$work/nobody-service.log" ||
    fail "the bus's refusal is not told: $(cat "$work/nobody-service.log")"
owner=$(gdbus call --system -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetNameOwner "$service_name" | sed -E "s/^\('(.*)',\)$/\1/")
status=0
CONFIGURATION_DIRECTORY="$config_dir" STATE_DIRECTORY="$work/second-state" \
    bash "$without_journal" "$dialsentryd" >"$work/second-service.log" 2>&1 || status=$?
((status == 1)) || fail "a second service ended with $status"
name_refused "$work/second-service.log" "lo possiede già $owner (processo $service_pid)"
service_owns_name || fail "the service lost its name to a second one"
echo "a service that cannot take its name says why: the bus's policy, or who holds it"

# --- HangUpAll: reaches the service, which asks polkit.
activate "$casa" >/dev/null
wait_until 10 "Casa seen active again" property_is ActiveConnections "['Casa']"
forget_hang_ups
refusal=$(as_nobody gdbus call --system -d "$service_name" -o "$service_path" \
    -m "$service_name.HangUpAll" 2>&1) && fail "HangUpAll acted without polkit's grant: $refusal"
[[ $refusal == *it.quorvel.Dialsentry1.Error.NotAuthorized* && $refusal == *it.quorvel.dialsentry.hang-up* ]] ||
    fail "the refusal of HangUpAll is not the service's: $refusal"
(($(hang_up_count) == 0)) || fail "HangUpAll hung up without polkit's grant"
grant it.quorvel.dialsentry.hang-up
report=$(as_nobody gdbus call --system -d "$service_name" -o "$service_path" \
    -m "$service_name.HangUpAll") || fail "HangUpAll with polkit's grant failed: $report"
# The answer comes once every connection has been asked to end; the signal once it is gone.
[[ $report == *"'cause': <'requested'>"* && $report == *"'found': <['Casa']>"* ]] ||
    fail "HangUpAll answered $report"
(($(hang_up_count) == 1)) || fail "HangUpAll did not deactivate Casa: $(hang_ups)"
wait_until 10 "HungUp for the requested hang-up" grep -qF \
    "'cause': <'requested'>, 'episode': <''>, 'found': <['Casa']>, 'hungUp': <['Casa']>" \
    "$work/nobody-signals.log"
echo "HangUpAll acts only with polkit's grant"

echo PASS
