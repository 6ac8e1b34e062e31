# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests of dialsentryd. The real service runs as root, as systemd runs
# it, but against nothing real:
# - a system bus of the test's own, whose rules are the machine's defaults (deny owning names and
#   calling methods) plus the shipped it.quorvel.Dialsentry1.conf, so what that file allows and
#   refuses is what dbus-daemon really enforces; it names no service folder, so nothing can be
#   started on it;
# - python3-dbusmock's networkmanager, logind and polkitd on it, as root owns the real ones,
#   and where a test asks for it the ModemManager template of tests/support;
# - temporary configuration and state folders (CONFIGURATION_DIRECTORY, STATE_DIRECTORY);
# - a mount namespace with an empty /run (support/without_journal.sh), so its record comes on
#   standard error and never reaches the machine's journal.
# Everything started here is stopped on the way out (support/e2e_harness.sh); the mock
# NetworkManager is driven with support/mock_network_manager.sh.
#
# The sourcing script calls service_test first, which skips the test (status 77) when it is not
# run as root.

readonly harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$harness_dir/../support/e2e_harness.sh"
source "$harness_dir/../support/mock_network_manager.sh"
readonly without_journal="$harness_dir/../support/without_journal.sh"
readonly service_name=it.quorvel.Dialsentry1
readonly service_path=/it/quorvel/Dialsentry1
readonly skipped=77

# The bus's socket is in here, and an ordinary user must reach it.
chmod 755 "$work"

require_root() {
    if (($(id -u) != 0)); then
        echo "SKIP: the service runs as root, and only root may own its name"
        exit "$skipped"
    fi
}

# service_test DIALSENTRYD BUS_POLICY TOOL...: a test of the service, which it finds at DIALSENTRYD,
# with its bus rules at BUS_POLICY; skipped unless run as root, failed unless each tool (see
# require_tools) and python3-dbusmock are there.
service_test() {
    dialsentryd=$1
    bus_policy=$2
    require_root
    require_tools "${@:3}" python3:dbusmock
}

# The private system bus; DBUS_SYSTEM_BUS_ADDRESS leads to it from then on.
start_system_bus() {
    [[ -f $bus_policy ]] || fail "no bus policy at $bus_policy"
    bus_policy=$(realpath "$bus_policy")
    cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <policy user="root">
    <allow own="$nm_service"/>
    <allow own="org.freedesktop.login1"/>
    <allow own="org.freedesktop.PolicyKit1"/>
    <allow own="org.freedesktop.ModemManager1"/>
    <allow send_destination="$nm_service"/>
    <allow send_destination="org.freedesktop.ModemManager1"/>
    <allow send_destination="org.freedesktop.login1"/>
    <allow send_destination="org.freedesktop.PolicyKit1"/>
  </policy>
  <include>$bus_policy</include>
</busconfig>
CONF
    start_bus "$work/bus.conf"
    export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
}

# start_mock TEMPLATE: one of dbusmock's templates, up once it owns its name.
start_mock() {
    local name
    case $1 in
        "$nm_template") name=$nm_service ;;
        logind) name=org.freedesktop.login1 ;;
        polkitd) name=org.freedesktop.PolicyKit1 ;;
        modemmanager) name=org.freedesktop.ModemManager1 ;;
        *) fail "no such mock: $1" ;;
    esac
    local template=$1
    [[ $1 == modemmanager ]] &&
        template="$harness_dir/../support/modemmanager_template.py"
    /usr/bin/python3 -m dbusmock --system -t "$template" >/dev/null 2>"$work/mock-$1.log" &
    children+=($!)
    gdbus wait --system --timeout 10 "$name" || fail "mock $1 did not come up"
    # The logind mock knows only PowerOff; the service asks a logind of today with
    # PowerOffWithFlags.
    if [[ $1 == logind ]]; then
        gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1 \
            -m org.freedesktop.DBus.Mock.AddMethod org.freedesktop.login1.Manager \
            PowerOffWithFlags t '' '' >/dev/null
    fi
}
# The power-offs asked of the logind mock, as gdbus prints them.
power_offs() {
    gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1 \
        -m org.freedesktop.DBus.Mock.GetMethodCalls PowerOffWithFlags
}

# start_mocked_machine: what most tests give the service: the private system bus with the mocks of
# NetworkManager (one device, and the profile Casa, its path in $casa), polkitd and logind, and
# the service's folders.
start_mocked_machine() {
    start_system_bus
    start_mock "$nm_template"
    start_mock polkitd
    start_mock logind
    add_device
    casa=$(add_profile Casa)
    make_service_folders
}

# The folders systemd would give the service: the configuration folder root's and 0755, as
# ConfigurationDirectoryMode= makes it; the state folder 0700.
make_service_folders() {
    config_dir="$work/config"
    state_dir="$work/state"
    mkdir -m 755 "$config_dir"
    mkdir -m 700 "$state_dir"
}

service_owns_name() {
    local owner pid
    owner=$(gdbus call --system -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner "$service_name" 2>/dev/null) || return 1
    owner=$(sed -E "s/^\('(.*)',\)$/\1/" <<<"$owner")
    pid=$(gdbus call --system -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetConnectionUnixProcessID "$owner" 2>/dev/null) || return 1
    [[ $pid == "(uint32 $service_pid,)" ]]
}

# start_service [VARIABLE=VALUE...]: the service as systemd starts it, with the folders of
# make_service_folders; its pid in $service_pid, its output in $service_log. Up once it owns
# its name. The array service_wrapper, empty unless a test sets it, goes in front of dialsentryd
# (and must exec it, keeping the pid).
service_runs=0
service_wrapper=()
start_service() {
    service_runs=$((service_runs + 1))
    service_log="$work/service-$service_runs.log"
    env CONFIGURATION_DIRECTORY="$config_dir" STATE_DIRECTORY="$state_dir" "$@" \
        bash "$without_journal" "${service_wrapper[@]}" "$dialsentryd" >"$service_log" 2>&1 &
    service_pid=$!
    children+=("$service_pid")
    wait_until 10 "service owning $service_name" service_owns_name
    check_mode_is_expected
}

# The test runs in one of the service's two ways of checking (see CMakeLists.txt): the service
# must say so in its start record, then on the bus.
check_mode_is_expected() {
    [[ -n ${DIALSENTRY_EXPECTED_CHECK_MODE:-} ]] || return 0
    recorded_check_mode_is_expected "$service_log"
    property_is CheckMode "'$DIALSENTRY_EXPECTED_CHECK_MODE'" ||
        fail "the service checks $(property CheckMode), not '$DIALSENTRY_EXPECTED_CHECK_MODE'"
}
start_recorded() { grep -q '^<6>Dialsentry avviato: ' "$1"; }
recorded_check_mode_is_expected() { # LOG
    [[ -n ${DIALSENTRY_EXPECTED_CHECK_MODE:-} ]] || return 0
    local said="controlla ogni secondo"
    [[ $DIALSENTRY_EXPECTED_CHECK_MODE == events ]] && said="controlla a ogni cambiamento segnalato"
    wait_until 10 "the start record" start_recorded "$1"
    grep -q "^<6>Dialsentry avviato: .*; $said\$" "$1" ||
        fail "the start record does not say \"$said\": $(grep 'Dialsentry avviato' "$1")"
}

# stop_service: SIGTERM, as systemctl stop sends it; its status in $service_status.
stop_service() {
    kill -TERM "$service_pid"
    service_status=0
    wait "$service_pid" || service_status=$?
}

# The service's side of the bus, as root or, with as_nobody in front, as an ordinary user.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
service_call() { # METHOD ARGUMENTS...
    gdbus call --system -d "$service_name" -o "$service_path" -m "$service_name.$1" "${@:2}"
}
property() { # NAME -> the value as gdbus prints it inside (<...>,)
    gdbus call --system -d "$service_name" -o "$service_path" \
        -m org.freedesktop.DBus.Properties.Get "$service_name" "$1" | sed -E 's/^\(<(.*)>,\)$/\1/'
}
property_is() { [[ $(property "$1") == "$2" ]]; }

# monitor_signals FILE [as_nobody]: every signal of the service from now on, one a line.
monitor_signals() {
    "${@:2}" /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/signal_monitor.py" "$service_path" \
        >"$1" 2>&1 &
    children+=($!)
    # The match is in place once the monitor has said where it listens.
    wait_until 10 "signal monitor" test -s "$1"
}

# The polkit mock: which actions it grants.
grant() { # ACTION... (none: nothing)
    local list=""
    (($# == 0)) || list=$(printf "'%s', " "$@")
    gdbus call --system -d org.freedesktop.PolicyKit1 -o /org/freedesktop/PolicyKit1/Authority \
        -m org.freedesktop.DBus.Mock.SetAllowed "@as [${list%, }]" >/dev/null
}

# unit_system_calls UNIT_FILE OUT: the system calls the unit's SystemCallFilter= lines allow, one
# name a line: their groups, those after "~" taken away, each expanded down to the calls' names
# by systemd-analyze.
unit_system_calls() {
    local line value target name
    : >"$work/allowed-calls" && : >"$work/refused-calls"
    while IFS= read -r line; do
        value=${line#SystemCallFilter=}
        target="$work/allowed-calls"
        if [[ $value == '~'* ]]; then
            target="$work/refused-calls"
            value=${value#'~'}
        fi
        for name in $value; do expand_calls "$name" >>"$target"; done
    done < <(grep '^SystemCallFilter=' "$1")
    sort -u -o "$work/allowed-calls" "$work/allowed-calls"
    sort -u -o "$work/refused-calls" "$work/refused-calls"
    comm -23 "$work/allowed-calls" "$work/refused-calls" >"$2"
}
expand_calls() { # NAME: the calls of a group, or the name itself
    if [[ $1 != @* ]]; then
        echo "$1"
        return
    fi
    local member
    for member in $(systemd-analyze syscall-filter --no-pager "$1" | sed -n '2,$p' | grep -v '^ *#'); do
        expand_calls "$member"
    done
}
# unit_capabilities UNIT_FILE: its CapabilityBoundingSet= as setpriv takes it (+kill,+net_admin).
unit_capabilities() {
    sed -n 's/^CapabilityBoundingSet=//p' "$1" | tr 'A-Z ' 'a-z\n' | sed 's/^cap_/+/' | paste -sd,
}
# The leak check of a sanitizer build stops the world with ptrace, a call the unit refuses: under
# the unit's rules the sanitizers still check everything else.
without_leak_check() { echo "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"; }
