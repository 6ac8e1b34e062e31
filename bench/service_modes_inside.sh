# SPDX-License-Identifier: MIT
# Sourced by bench/service_modes.sh in a namespace of its own: one variant's figures.
# Arguments: LABEL DIALSENTRYD BUILD_FOLDER IDLE_SECONDS ROUNDS RUNS
label=$1 dialsentryd=$2 build=$3 idle_seconds=$4 rounds=$5 runs=$6
source tests/support/open_bus_config.sh
work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

write_open_bus_config "$work/bus.conf" system "unix:dir=$work"
dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1 >"$work/bus"
pids+=("$(sed -n 2p "$work/bus")")
DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p "$work/bus")
export DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS=disabled:
/usr/bin/python3 -m dbusmock --system -t networkmanager -l "$work/mock-calls.log" \
    >"$work/mock.log" 2>&1 &
pids+=($!)
gdbus wait --system --timeout 10 org.freedesktop.NetworkManager
nm() {
    gdbus call --system -d org.freedesktop.NetworkManager -o "/org/freedesktop/NetworkManager$1" \
        -m "$2" "${@:3}"
}
add_profile() {
    nm /Settings org.freedesktop.NetworkManager.Settings.AddConnection \
        "{'connection': {'id': <'$1'>, 'type': <'$2'>}}" | sed -E "s/.*'(\/[^']*)'.*/\1/"
}
nm "" org.freedesktop.DBus.Mock.AddEthernetDevice eth0 eth0 'int32 100' >/dev/null
casa=$(add_profile Casa gsm)
nm "" org.freedesktop.NetworkManager.ActivateConnection "$casa" \
    /org/freedesktop/NetworkManager/Devices/eth0 / >/dev/null

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d\n", s }'; }
wakes() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { printf "%d\n", s }'; }
spread() { # values... -> "min / median / max"
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.2f / %.2f / %.2f", v[1], m, v[NR] }'
}
service_property() {
    gdbus call --system -d it.quorvel.Dialsentry1 -o /it/quorvel/Dialsentry1 \
        -m org.freedesktop.DBus.Properties.Get it.quorvel.Dialsentry1 "$1" 2>/dev/null
}
start_service() {
    rm -rf "$work/config" "$work/state"
    mkdir -m 755 "$work/config" && mkdir -m 700 "$work/state"
    CONFIGURATION_DIRECTORY="$work/config" STATE_DIRECTORY="$work/state" \
        bash tests/support/without_journal.sh "$dialsentryd" 2>>"$work/service.log" &
    service=$!
    pids+=("$service")
    until service_property ActiveConnections | grep -q "'Casa'"; do sleep 0.1; done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) print a / b; else print "inf" }'; }

service_us=() floor_us=() cpu_ratio=() service_wakes=() floor_wakes=()
for ((round = 1; round <= rounds; round++)); do
    start_service
    "$build/bench/service_floor" &
    floor=$!
    pids+=("$floor")
    sleep 3 # the first checks
    service_cpu=$(cpu_ns "$service") floor_cpu=$(cpu_ns "$floor")
    service_woke=$(wakes "$service") floor_woke=$(wakes "$floor")
    sleep "$idle_seconds"
    service_cpu=$(($(cpu_ns "$service") - service_cpu))
    floor_cpu=$(($(cpu_ns "$floor") - floor_cpu))
    service_woke=$(($(wakes "$service") - service_woke))
    floor_woke=$(($(wakes "$floor") - floor_woke))
    service_us+=("$(awk -v n="$service_cpu" -v s="$idle_seconds" 'BEGIN { print n / s / 1e3 }')")
    floor_us+=("$(awk -v n="$floor_cpu" -v s="$idle_seconds" 'BEGIN { print n / s / 1e3 }')")
    cpu_ratio+=("$(ratio "$service_cpu" "$floor_cpu")")
    service_wakes+=("$(awk -v n="$service_woke" -v s="$idle_seconds" 'BEGIN { print n * 10 / s }')")
    floor_wakes+=("$(awk -v n="$floor_woke" -v s="$idle_seconds" 'BEGIN { print n * 10 / s }')")
    # A service from before CheckMode checks every second.
    mode=$(service_property CheckMode | sed -E "s/^\(<'(.*)'>,\)$/\1/" || echo every-second)
    echo "round $round ($mode): CPU ${service_us[-1]} / ${floor_us[-1]} us a second" \
        "(ratio ${cpu_ratio[-1]}), wakes ${service_wakes[-1]} / ${floor_wakes[-1]} per 10 s"
    kill "$service" "$floor"
    wait "$service" "$floor" 2>/dev/null || true
    grep -q 'CONNESSIONE' "$work/service.log" && { echo "the service hung up Casa: not idle" >&2; exit 1; }
done
echo "$label, idle over $idle_seconds s, $rounds rounds, min / median / max:"
echo "  CPU, dialsentryd:   $(spread "${service_us[@]}") us a second"
echo "  CPU, floor:         $(spread "${floor_us[@]}") us a second"
echo "  CPU, ratio:         $(spread "${cpu_ratio[@]}")"
echo "  wakes, dialsentryd: $(spread "${service_wakes[@]}") per 10 s"
echo "  wakes, floor:       $(spread "${floor_wakes[@]}") per 10 s"

start_service
intruso=$(add_profile Intruso vpn)
echo "$label, $(/usr/bin/python3 bench/nm_reaction.py "$intruso" "$work/mock-calls.log" "$runs" | tail -n1)"
echo "$label, $("$build/bench/reaction_bench" "$build/tests/stand-in/pppd" "$runs" | tail -n1)"
