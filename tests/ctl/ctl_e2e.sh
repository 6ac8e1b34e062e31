#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryctl against the real dialsentryd on a private system bus (service_harness.sh):
# - a line it cannot read is status 2, and a service that is not running status 3;
# - status and list, as text and as JSON, say what the service's properties say;
# - each command that changes something is refused (status 1, its own words) without polkit's
#   grant and done with it: schedule, hang-up, allow, reload, snapshot (which says what it added);
# - in English for an English user, the service's detail never shown.
#
# Usage: ctl_e2e.sh DIALSENTRYD BUS_POLICY DIALSENTRYCTL
set -euo pipefail
ctl=$3
source "$(dirname "${BASH_SOURCE[0]}")/../service/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf python3

# expect_status STATUS COMMAND...: the output in $out (stdout and stderr together).
expect_status() {
    local wanted=$1 status=0
    shift
    out=$("$@" 2>&1) || status=$?
    ((status == wanted)) || fail "$* ended with $status, not $wanted: $out"
}
json_field() { # JSON KEY -> the value, as Python prints it
    python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"
}

# --- The command line.
for bad in "" "stato" "status extra" "history 0" "history tutti" "schedule hang-up 25:00" \
    "schedule shutdown 10:00" "hang-up --json" "schedule power-off"; do
    # shellcheck disable=SC2086 # the words of each case
    expect_status 2 "$ctl" $bad
    [[ $out == *"Uso: dialsentryctl"* ]] || fail "'$bad' did not show the usage: $out"
done
expect_status 0 "$ctl" --help
expect_status 0 "$ctl" --version
[[ $out == "dialsentryctl 2.0" ]] || fail "--version says $out"
echo "a line it cannot read is status 2"

start_mocked_machine
expect_status 3 "$ctl" status
[[ $out == "dialsentryctl: il servizio dialsentryd non è attivo" ]] || fail "no service: $out"
start_service
wait_until 5 "the snapshot taken" property_is AuthorizedNames "['Casa']"
echo "a service that is not running is status 3"

# --- Reading, as anyone.
expect_status 0 as_nobody "$ctl" status
[[ $out == *"Accesso Remoto:"*NetworkManager* && $out == *"Stato:"*"nessuna connessione attiva"* &&
    $out == *"istantanea del servizio $state_dir/Dialsentry.dat"* ]] || fail "status says: $out"
expect_status 0 as_nobody "$ctl" status --json
[[ $(json_field "$out" State) == none && $(json_field "$out" Backend) == NetworkManager &&
    $(json_field "$out" ListProblem) == ok && $(json_field "$out" AuthorizedNames) == "['Casa']" ]] ||
    fail "status --json says: $out"
expect_status 0 as_nobody "$ctl" list
[[ $out == Casa* ]] || fail "list says: $out"
expect_status 0 as_nobody "$ctl" --json list
python3 -c 'import json, sys; e = json.loads(sys.argv[1])["entries"]; assert [x["name"] for x in e] == ["Casa"], e' \
    "$out" || fail "list --json says: $out"
echo "status and list, as text and JSON, for anyone"

# --- Changing, refused without the grant and done with it.
intruso=$(add_profile Intruso vpn)
grant
expect_status 1 as_nobody "$ctl" schedule hang-up 22:30
[[ $out == "dialsentryctl: operazione non autorizzata" ]] || fail "a refused schedule says: $out"
expect_status 1 as_nobody env LANG=en_US.UTF-8 "$ctl" snapshot
[[ $out == "dialsentryctl: operation not authorized" ]] || fail "a refused snapshot in English says: $out"
expect_status 1 as_nobody env LANG=en_US.UTF-8 "$ctl" allow Ufficio
[[ $out == "dialsentryctl: the service does not allow it without the authentication it asks for" ]] ||
    fail "a refused allow in English says: $out"
property_is DisconnectEnabled false || fail "a refused schedule was set"
grant it.quorvel.dialsentry.manage it.quorvel.dialsentry.hang-up
expect_status 0 as_nobody "$ctl" schedule hang-up 22:30
expect_status 0 as_nobody "$ctl" schedule power-off 7:05
[[ "$(property DisconnectEnabled) $(property DisconnectTime) $(property ShutdownEnabled) $(property ShutdownTime)" == "true '22:30' true '07:05'" ]] ||
    fail "the schedules are $(property DisconnectTime) $(property ShutdownTime)"
expect_status 0 as_nobody "$ctl" schedule hang-up off
[[ "$(property DisconnectEnabled) $(property ShutdownTime)" == "false '07:05'" ]] ||
    fail "hang-up off left $(property DisconnectEnabled) $(property ShutdownTime)"
expect_status 1 as_nobody env LANG=en_US.UTF-8 "$ctl" allow "$(printf 'Casa\nmia')"
[[ $out == "dialsentryctl: the name cannot be a line of the list" ]] || fail "allowing a cut name says: $out"
expect_status 0 as_nobody "$ctl" allow Ufficio
[[ $out == "«Ufficio» è nell'elenco: la sua prossima connessione è autorizzata." ]] ||
    fail "allow says: $out"
property_is AuthorizedNames "['Casa', 'Ufficio']" || fail "after allow: $(property AuthorizedNames)"
expect_status 0 as_nobody "$ctl" snapshot
[[ $out == "Nuova istantanea. Aggiunte: «Intruso». Tolte: «Ufficio»." ]] || fail "snapshot says: $out"
expect_status 0 as_nobody "$ctl" reload
[[ $out == "Impostazioni rilette." ]] || fail "reload says: $out"
property_is AuthorizedNames "['Casa', 'Intruso']" || fail "after snapshot: $(property AuthorizedNames)"
active=$(activate "$casa")
wait_until 10 "Casa seen active" property_is ActiveConnections "['Casa']"
expect_status 0 as_nobody env LANG=en_US.UTF-8 "$ctl" hang-up
[[ $out == "Hung up: «Casa»." ]] || fail "hang-up in English says: $out"
wait_until 10 "Casa hung up" is_gone "$active"
grep -q "^<5>SetSchedules concesso a utente $(id -u nobody)" "$service_log" ||
    fail "the granted schedule is not recorded"
echo "schedule, snapshot, reload and hang-up: refused without the grant, done with it"

stop_service
expect_status 3 as_nobody env LANG=en_US.UTF-8 "$ctl" hang-up
[[ $out == "dialsentryctl: the dialsentryd service is not running" ]] || fail "a stopped service: $out"
echo "a stopped service is status 3"
echo PASS
