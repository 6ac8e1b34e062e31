#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd keeps its snapshot: taken at its first start into its state folder, it is used as
# it is by SIGHUP and by every later start, so a profile made while the service runs, or while it
# is down, stays refused. SIGHUP is recorded as a reload, never as a second start. The record
# tells every call that changes something, refused or granted, with the caller's user.
#
# Usage: service_kept_list_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf

start_mocked_machine
start_service
wait_until 5 "the snapshot taken" property_is AuthorizedNames "['Casa']"
[[ $(tr -d '\r' <"$state_dir/Dialsentry.dat") == Casa ]] ||
    fail "the state folder's snapshot holds $(od -c "$state_dir/Dialsentry.dat")"

# --- SIGHUP reads the settings again: the kept snapshot, no new one, and a reload in the record.
intruso=$(add_profile Intruso vpn)
kill -HUP "$service_pid"
wait_until 5 "the reload recorded" grep -q '^<6>Impostazioni rilette (segnale SIGHUP)' "$service_log"
(($(grep -c 'Dialsentry avviato' "$service_log") == 1)) ||
    fail "SIGHUP recorded another start: $(grep 'Dialsentry avviato' "$service_log")"
property_is AuthorizedNames "['Casa']" || fail "SIGHUP widened the list to $(property AuthorizedNames)"
active=$(activate "$intruso")
wait_until 10 "Intruso hung up after SIGHUP" is_gone "$active"
echo "SIGHUP: a reload in the record, the kept snapshot in force"

# --- A restart uses the kept snapshot: Intruso, made before it, is still refused.
stop_service
start_service
property_is AuthorizedNames "['Casa']" || fail "a restart widened the list to $(property AuthorizedNames)"
grep -q "Dialsentry avviato: .* 1 connessione autorizzata in $state_dir/Dialsentry.dat" \
    "$service_log" || fail "the start does not name the kept snapshot: $(cat "$service_log")"
active=$(activate "$intruso")
wait_until 10 "Intruso hung up after a restart" is_gone "$active"
echo "a restart keeps the snapshot of the first start"

# --- Only Snapshot widens it, with polkit's grant, and says what changed; each call recorded.
refusal=$(as_nobody gdbus call --system -d "$service_name" -o "$service_path" \
    -m "$service_name.Snapshot" 2>&1) && fail "Snapshot acted without polkit's grant"
[[ $refusal == *it.quorvel.Dialsentry1.Error.NotAuthorized* ]] || fail "Snapshot was refused with $refusal"
wait_until 5 "the refusal recorded" grep -q "^<4>Snapshot rifiutato a utente $(id -u nobody) " \
    "$service_log"
grant it.quorvel.dialsentry.manage
taken=$(as_nobody gdbus call --system -d "$service_name" -o "$service_path" -m "$service_name.Snapshot")
[[ $taken == "(['Intruso'], @as [])" ]] || fail "Snapshot answered $taken"
wait_until 5 "the grant recorded" grep -q \
    "^<5>Snapshot concesso a utente $(id -u nobody).*aggiunte «Intruso»; tolte nessuna" "$service_log"
property_is AuthorizedNames "['Casa', 'Intruso']" || fail "after Snapshot: $(property AuthorizedNames)"
stop_service
start_service
property_is AuthorizedNames "['Casa', 'Intruso']" ||
    fail "the new snapshot was not kept: $(property AuthorizedNames)"
echo "Snapshot takes it again, says what it added, and is kept"
echo PASS
