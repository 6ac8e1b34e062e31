#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd with the administrator's list, $CONFIGURATION_DIRECTORY/authorized, end to end on
# NetworkManager:
# - a root-owned 0644 list is used instead of the snapshot: its names, written with comments, LF
#   and CR LF line ends and UTF-8, are the authorized ones, and a profile the snapshot would have
#   authorized is hung up;
# - an edit counts within a second, once it is complete: a list written in place slowly is never
#   acted on half-written;
# - a list that is group- or other-writable, owned by a user, in a folder others may write, or
#   gone, authorizes nothing: every connection is hung up and ListProblem says why; put right,
#   it counts again;
# - nothing is ever written under the configuration folder.
#
# Usage: service_admin_list_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf

start_mocked_machine
caffe=$(add_profile 'Caffè')
intruso=$(add_profile Intruso)
list="$config_dir/authorized"
printf '# Connessioni ammesse\r\nCasa\r\n# Intruso\nCaffè\n\nUfficio' >"$list"
chmod 644 "$list"
config_state() { find "$config_dir" -mindepth 1 -printf '%P %m %u %s %T@\n' | sort; }
written_state=$(config_state)

start_service
monitor_signals "$work/signals.log"
property_is ListSource "'administrator'" || fail "the list is $(property ListSource)"
property_is ListFile "'$list'" || fail "the list file is $(property ListFile)"
property_is ListProblem "'ok'" || fail "the list's problem is $(property ListProblem)"
property_is AuthorizedNames "['Casa', 'Caffè', 'Ufficio']" ||
    fail "the list authorizes $(property AuthorizedNames)"
echo "the administrator's list: comments, LF and CR LF, UTF-8"

# Connects PROFILE and waits until the service has judged it.
connect() { # PROFILE NAME
    local active
    active=$(activate "$1")
    wait_until 10 "$2 judged" judged "$active" "$2"
    last_active=$active
}
judged() { # ACTIVE_PATH NAME: hung up, or seen active by the service
    is_gone "$1" || [[ $(property ActiveConnections) == *"'$2'"* ]]
}
expect_up() { # NAME
    # The check that listed it judged it; a hang-up it asked for reaches the mock at once.
    sleep 0.5
    is_active "$last_active" || fail "$1 was hung up: $(hang_ups)"
}
expect_hung_up() { # NAME WHY
    wait_until 3 "$1 hung up ($2)" is_gone "$last_active"
}

connect "$caffe" 'Caffè'
expect_up 'Caffè'
connect "$intruso" Intruso
expect_hung_up Intruso "not on the list, though in the snapshot"
echo "a name on the list stays up; one the snapshot would have authorized is hung up"

# --- An edit counts within a second.
connect "$casa" Casa
expect_up Casa
printf 'Caffè\n' >"$list"
written_state=$(config_state)
wait_until 2 "Casa hung up after it left the list" is_gone "$last_active"
printf 'Casa\r\nCaffè\r\n' >"$list"
written_state=$(config_state)
wait_until 2 "Casa authorized again" property_is AuthorizedNames "['Casa', 'Caffè']"
echo "an edit of the list counts within a second"

# --- A list written in place, slowly, counts once the write is complete: never the empty or cut
# file in between.
connect "$casa" Casa
expect_up Casa
{
    printf 'Ca'
    sleep 1.2
    printf 'sa\r\nCaf'
    sleep 1.2
    printf 'fè\r\nUfficio\r\n'
} >"$list"
written_state=$(config_state)
is_active "$last_active" || fail "Casa was hung up while the list was written: $(hang_ups)"
wait_until 2 "the list written in place counted" \
    property_is AuthorizedNames "['Casa', 'Caffè', 'Ufficio']"
expect_up Casa
echo "a list written in place counts once the write is complete"

# --- Unsafe lists fail closed, each put right after.
nobody_uid=$(id -u nobody)
unsafe_cases=(
    "group-writable:chmod 664 $list:chmod 644 $list:unsafe"
    "other-writable:chmod 646 $list:chmod 644 $list:unsafe"
    "a user's:chown nobody $list:chown root $list:unsafe"
    "in a group-writable folder:chmod 775 $config_dir:chmod 755 $config_dir:unsafe"
    "in a user's folder:chown $nobody_uid $config_dir:chown root $config_dir:unsafe"
    "gone:mv $list $work/kept:mv $work/kept $list:missing"
)
for case in "${unsafe_cases[@]}"; do
    IFS=: read -r what spoil mend problem <<<"$case"
    connect "$casa" Casa
    expect_up Casa
    $spoil
    wait_until 3 "ListProblem $problem for a list $what" property_is ListProblem "'$problem'"
    expect_hung_up Casa "a list $what"
    property_is AuthorizedNames '@as []' || fail "a list $what authorizes $(property AuthorizedNames)"
    $mend
    wait_until 3 "the list put right after $what" property_is ListProblem "'ok'"
    echo "a list $what authorizes nothing (ListProblem $problem); put right, it counts again"
done
grep -q "^<[0-9]>Elenco dell'amministratore $list" "$service_log" ||
    fail "the list's changes are not recorded"

# --- The service never wrote under the configuration folder.
[[ $(config_state) == "$written_state" ]] ||
    fail "the configuration folder changed:"$'\n'"$(diff <(echo "$written_state") <(config_state))"
echo "nothing written under the configuration folder"

echo PASS
