#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd's state folder and its end, on NetworkManager:
# - links planted in the state folder in place of Dialsentry.dat and schedules, leading to files
#   elsewhere: the service reads and writes neither target, and the links give way to its own
#   files (the snapshot's when the administrator takes it again);
# - a read-only state folder (a read-only bind mount in the service's mount namespace): the
#   snapshot cannot be saved, so nothing is authorized, and AuthorizedNames and ListProblem say
#   so; a connection is hung up;
# - SIGTERM while a hang-up is under way (NetworkManager takes the deactivation and keeps the
#   connection): the hang-up is recorded before the end, with the connection still ending.
#
# Usage: service_state_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf

start_mocked_machine

# --- Links planted in the state folder.
printf 'precious\n' >"$work/elsewhere-list"
printf 'precious\n' >"$work/elsewhere-schedules"
ln -s "$work/elsewhere-list" "$state_dir/Dialsentry.dat"
ln -s "$work/elsewhere-schedules" "$state_dir/schedules"
start_service
grant it.quorvel.dialsentry.manage
service_call SetSchedules true "'21:15'" false "'06:30'" >/dev/null
# A kept snapshot that is a link is not read through it: nothing is authorized until the
# administrator takes the snapshot again, which puts the service's own file in the link's place.
property_is AuthorizedNames '@as []' || fail "a linked snapshot authorizes $(property AuthorizedNames)"
service_call Snapshot >/dev/null
for target in elsewhere-list elsewhere-schedules; do
    [[ $(cat "$work/$target") == precious ]] ||
        fail "the service wrote through a link into $target: $(cat "$work/$target")"
done
for file in Dialsentry.dat schedules; do
    [[ -f $state_dir/$file && ! -L $state_dir/$file ]] ||
        fail "$file in the state folder is $(ls -l "$state_dir/$file")"
done
[[ $(tr -d '\r' <"$state_dir/Dialsentry.dat") == Casa ]] ||
    fail "the snapshot holds $(od -c "$state_dir/Dialsentry.dat")"
grep -qx 'disconnect-time=21:15' "$state_dir/schedules" ||
    fail "the schedules hold $(cat "$state_dir/schedules")"
[[ $(ls -A "$state_dir" | tr '\n' ' ') == "Dialsentry.dat identities schedules " ]] ||
    fail "the state folder holds more: $(ls -la "$state_dir")"
stop_service
echo "links planted in the state folder are replaced, never written through"

# --- A read-only state folder.
rm -f "$state_dir/Dialsentry.dat" "$state_dir/schedules"
# shellcheck disable=SC2016 # expanded by the wrapper's shell
service_wrapper=(sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift &&
    exec "$@"' read-only "$state_dir")
start_service
service_wrapper=()
property_is AuthorizedNames '@as []' || fail "an unsaved snapshot authorizes $(property AuthorizedNames)"
property_is ListProblem "'not-saved'" || fail "an unsaved snapshot's problem is $(property ListProblem)"
grep -q '^<3>Impossibile salvare le connessioni autorizzate' "$service_log" ||
    fail "the unsaved snapshot is not recorded"
active=$(activate "$casa")
wait_until 5 "Casa hung up with nothing authorized" is_gone "$active"
property_is ListProblem "'not-saved'" || fail "after the check the problem is $(property ListProblem)"
stop_service
echo "a read-only state folder: nothing authorized, and the properties say so"

# --- SIGTERM while a hang-up is under way.
start_service
intruso=$(add_profile Intruso) # made after the snapshot
# NetworkManager takes the deactivation and keeps the connection.
nm "" "$nm_mock_interface.$nm_add_method" "$nm_manager_interface" "$nm_deactivate_connection" \
    o '' '' >/dev/null
forget_hang_ups
active=$(activate "$intruso")
wait_until 10 "Intruso asked to end" hang_up_asked
is_active "$active" || fail "the mock ended Intruso all the same"
stop_service
((service_status == 0)) || fail "the service ended with $service_status"
grep -n '' "$service_log" >"$work/numbered.log"
hang_up=$(grep -F '«Intruso» non autorizzata. CONNESSIONE INTERROTTA!' "$work/numbered.log") ||
    fail "the hang-up under way at the end is not recorded"
[[ $hang_up == *'Interruzione in corso al termine: «Intruso».'* ]] ||
    fail "the record does not say Intruso was still ending: $hang_up"
end=$(grep -F 'Dialsentry terminato: ' "$work/numbered.log") || fail "the end is not recorded"
((${hang_up%%:*} < ${end%%:*})) || fail "the hang-up is recorded after the end"
echo "SIGTERM while a hang-up is under way: it is recorded before the end"

echo PASS
