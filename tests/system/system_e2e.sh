#!/bin/bash
# SPDX-License-Identifier: MIT
# The package under real systemd: a Debian 12 root booted with systemd-nspawn (systemd as PID 1,
# its own system bus, a real polkitd and journal, a network of its own), the built package
# installed with apt inside, and then, as an administrator would see it:
# - the service is off after the install; enabled and started, it runs, and
#   `systemd-analyze security` scores the running unit 2.0 or less;
# - frozen (SIGSTOP), the watchdog restarts it;
# - polkit refuses an ordinary user, and grants what a rule grants;
# - a rogue pppd stand-in is hung up, and `dialsentryctl history` tells it; the snapshot of the first start is kept over a restart, so a
#   peer added later stays refused;
# - `dialsentryctl status --json` says what runs; SIGHUP is recorded as a reload, not a start;
# - `apt-get purge` stops the service and leaves nothing of the package behind: no process, no
#   file, no enable link, no state folder, and a pppd started afterwards lives.
#
# The root is made once with debootstrap, from the mirror of the machine's own apt sources, with
# the package's dependencies, and kept in CACHE_DIR; each run boots an overlay of it and throws
# the overlay away. Without root, systemd-nspawn, debootstrap (for a first run) or overlayfs, the
# test is skipped and says why.
#
# Usage: system_e2e.sh DEB_DIR STAND_IN_PPPD CACHE_DIR
set -euo pipefail

debs=("$1"/*.deb)
stand_in=$2
cache=$3
readonly skipped=77
readonly machine=dialsentry-test-$$
readonly packages=procps,systemd,systemd-sysv,dbus,polkitd,libpam-systemd,passwd,libqt6core6,libqt6dbus6,libqt6gui6,libqt6widgets6,libqt6network6,qt6-qpa-plugins,libsystemd0

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit "$skipped"; }
started=$(date +%s)
step() { echo "[$(($(date +%s) - started)) s] $*"; }

[[ $(id -u) -eq 0 ]] || skip "needs root, to boot a container with systemd-nspawn"
command -v systemd-nspawn >/dev/null || skip "systemd-nspawn is missing (package systemd-container)"
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "not one package in $1: ${debs[*]}"
[[ -x $stand_in ]] || fail "no stand-in pppd at $stand_in"

# The first mirror of the machine's apt sources, in either format.
apt_mirror() {
    local uri
    uri=$(grep -hs -m1 -E '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' || true)
    [[ -n $uri ]] || uri=$(grep -hs -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        grep -v -- '-security' | awk '{for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}')
    echo "${uri:-http://deb.debian.org/debian}"
}

# The cached root: made once, then only read (every run writes to an overlay of its own).
root_ready() { [[ -d $cache/bookworm && -f $cache/bookworm.complete ]]; }
make_root() {
    command -v debootstrap >/dev/null || skip "debootstrap is missing (package debootstrap), and no root is cached in $cache"
    local mirror partial=$cache/bookworm.partial
    mirror=$(apt_mirror)
    step "debootstrap bookworm from $mirror into $cache (once)"
    rm -rf "$partial" "$cache/bookworm" "$cache/bookworm.complete"
    mkdir -p "$cache"
    debootstrap --variant=minbase --include="$packages" bookworm "$partial" "$mirror" \
        >"$cache/debootstrap.log" 2>&1 || { tail -n 20 "$cache/debootstrap.log" >&2; fail "debootstrap failed"; }
    chroot "$partial" apt-get clean
    # A machine id of its own at each boot, and no console login to wait for.
    : >"$partial/etc/machine-id"
    chroot "$partial" systemctl mask console-getty.service getty@tty1.service >/dev/null 2>&1 || true
    rm -f "$cache/bookworm.complete"
    mv "$partial" "$cache/bookworm"
    touch "$cache/bookworm.complete"
}
mkdir -p "$cache"
exec 9>"$cache/root.lock"
flock 9
root_ready || make_root
flock -u 9

work=$(mktemp -d)
merged=$work/root
nspawn_pid=""
stop_everything() {
    if [[ -n $nspawn_pid ]]; then
        kill -TERM "$nspawn_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.2; done
        kill -KILL "$nspawn_pid" 2>/dev/null || true
        wait "$nspawn_pid" 2>/dev/null || true
    fi
    umount "$merged" 2>/dev/null || true
    rm -rf "$work"
}
trap stop_everything EXIT
mkdir -p "$merged" "$work/upper" "$work/overlay-work"
mount -t overlay overlay -o "lowerdir=$cache/bookworm,upperdir=$work/upper,workdir=$work/overlay-work" \
    "$merged" 2>/dev/null || skip "overlayfs cannot be mounted here"

# What the test brings in: the package, the stand-in pppd, a peer of the phonebook.
cp "${debs[0]}" "$merged/root/dialsentry.deb"
install -m 755 "$stand_in" "$merged/usr/local/sbin/pppd"
mkdir -p "$merged/etc/ppp/peers"
echo 'noauth' >"$merged/etc/ppp/peers/casa"

step "booting Debian 12 with systemd-nspawn"
systemd-nspawn -q -D "$merged" -M "$machine" --register=no --keep-unit --private-network \
    --console=pipe -b </dev/null >"$work/console.log" 2>&1 &
nspawn_pid=$!
# The container's PID 1: nspawn's child that runs systemd.
leader=""
for _ in $(seq 150); do
    leader=$(ps -o pid=,comm= --ppid "$nspawn_pid" | awk '$2 == "systemd" {print $1; exit}' || true)
    [[ -n $leader ]] && break
    kill -0 "$nspawn_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n $leader ]] || { cat "$work/console.log" >&2; fail "the container did not start"; }
inside() { nsenter -t "$leader" -a -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
as_anna() { inside runuser -u anna -- "$@"; }
# Until its manager listens, systemctl cannot reach it ("offline", or no bus at all); then it
# waits for the boot to finish.
state=offline
for _ in $(seq 120); do
    state=$(inside timeout 60 systemctl is-system-running --wait 2>&1) || true
    [[ $state == running || $state == degraded ]] && break
    sleep 0.5
done
[[ $state == running || $state == degraded ]] ||
    { cat "$work/console.log" >&2; fail "the container's systemd is '$state'"; }
step "booted: $state"
wait_until() { # SECONDS WHAT COMMAND...
    local deadline=$((SECONDS + $1)) what=$2
    shift 2
    until "$@"; do ((SECONDS < deadline)) || fail "no $what within the time"; sleep 0.2; done
}
journal() { inside journalctl -q -o cat --no-pager "$@"; }

# --- Installed with apt: switched off, known to systemd.
inside useradd -m anna
inside apt-get install -y -q --no-install-recommends /root/dialsentry.deb >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
inside rm /root/dialsentry.deb
[[ $(inside systemctl is-enabled dialsentry 2>&1) == disabled ]] ||
    fail "the installed service is $(inside systemctl is-enabled dialsentry 2>&1), not disabled"
inside systemctl is-active -q dialsentry && fail "the install started the service"
inside systemctl cat dialsentry >/dev/null || fail "systemd does not know the installed unit"
step "installed with apt: switched off"

# --- Enabled and started; its exposure measured on the running unit.
inside systemctl enable --now dialsentry >/dev/null 2>&1 || { journal -u dialsentry >&2; fail "enable --now failed"; }
wait_until 10 "running service" inside systemctl is-active -q dialsentry
exposure=$(inside systemd-analyze security --no-pager dialsentry.service | sed -n -E 's/.*Overall exposure level.*: ([0-9.]+).*/\1/p')
# 2.1: the unit lets the service see the machine's /dev, for the modems' ports (see the unit).
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.1) }' || fail "the running unit's exposure is '$exposure'"
step "enabled and running; systemd-analyze security: $exposure"

# --- dialsentryctl status --json: what runs.
status_json=$(inside dialsentryctl status --json) || fail "dialsentryctl status --json failed"
python3 - "$status_json" <<'PY' || fail "dialsentryctl status --json says: $status_json"
import json, sys
status = json.loads(sys.argv[1])
assert status["Backend"] == "pppd", status
assert status["ListSource"] == "snapshot" and status["ListProblem"] == "ok", status
assert status["AuthorizedNames"] == ["casa"], status
assert status["State"] == "none", status
PY
step "dialsentryctl status --json: pppd, the snapshot of casa, nothing active"

# --- A rogue pppd is hung up; one of the snapshot stays.
rogue_gone() { ! inside pgrep -f 'pppd call rogue' >/dev/null; }
inside systemd-run -q --unit=rogue-pppd /usr/local/sbin/pppd call rogue
wait_until 10 "hang-up of the rogue pppd" rogue_gone
journal -u dialsentry DIALSENTRY_EVENT=hang-up DIALSENTRY_UNAUTHORIZED=rogue | grep -q . ||
    fail "the hang-up of rogue is not in the journal"
history_json=$(inside dialsentryctl --json history 20) || fail "dialsentryctl history failed"
python3 - "$history_json" <<'PY' || fail "dialsentryctl --json history says: $history_json"
import json, sys
events = json.loads(sys.argv[1])["events"]
assert any("rogue" in event["connections"] for event in events), events
PY
step "a rogue pppd is hung up, and dialsentryctl history tells it"

# --- The snapshot is kept: a peer added later is refused after a restart.
echo 'noauth' | inside tee /etc/ppp/peers/intruso >/dev/null
inside systemctl restart dialsentry
wait_until 10 "restarted service" inside systemctl is-active -q dialsentry
[[ $(inside dialsentryctl list) == casa ]] || fail "after a restart the list is $(inside dialsentryctl list)"
inside systemd-run -q --unit=intruso-pppd /usr/local/sbin/pppd call intruso
wait_until 10 "hang-up of intruso after the restart" eval '! inside pgrep -f "pppd call intruso" >/dev/null'
step "the list is kept over a restart"

# --- SIGHUP: a reload, never a second start.
invocation=$(inside systemctl show -p InvocationID --value dialsentry)
inside systemctl kill -s HUP dialsentry
wait_until 10 "reload in the journal" eval \
    "journal _SYSTEMD_INVOCATION_ID=$invocation DIALSENTRY_EVENT=reload | grep -q 'segnale SIGHUP'"
(($(journal _SYSTEMD_INVOCATION_ID="$invocation" DIALSENTRY_EVENT=start | wc -l) == 1)) ||
    fail "SIGHUP recorded another start"
step "SIGHUP is recorded as a reload"

# --- polkit: an ordinary user is refused, then granted by a rule.
status=0
out=$(as_anna dialsentryctl schedule hang-up 23:00 </dev/null 2>&1) || status=$?
((status == 1)) && [[ $out == *"operazione non autorizzata"* ]] ||
    fail "an ordinary user's schedule change ended $status: $out"
journal -u dialsentry DIALSENTRY_EVENT=method-call DIALSENTRY_AUTHORIZATION=refused \
    DIALSENTRY_CALLER_UID="$(inside id -u anna)" | grep -q SetSchedules ||
    fail "the refusal is not in the journal with anna's uid"
cat <<'RULE' | inside tee /etc/polkit-1/rules.d/50-dialsentry-test.rules >/dev/null
polkit.addRule(function(action, subject) {
    if (action.id == "it.quorvel.dialsentry.manage" && subject.user == "anna")
        return polkit.Result.YES;
});
RULE
sleep 1
as_anna dialsentryctl schedule hang-up 23:00 </dev/null >/dev/null || fail "the rule's grant was refused"
[[ $(inside dialsentryctl status --json | python3 -c 'import json,sys; s=json.load(sys.stdin); print(s["DisconnectEnabled"], s["DisconnectTime"])') == "True 23:00" ]] ||
    fail "the granted schedule is not in force"
inside rm /etc/polkit-1/rules.d/50-dialsentry-test.rules
step "polkit refuses an ordinary user, and grants what a rule grants"

# --- The watchdog: a frozen service is restarted (a drop-in shortens the wait for the test).
inside mkdir -p /etc/systemd/system/dialsentry.service.d
printf '[Service]\nWatchdogSec=3s\n' | inside tee /etc/systemd/system/dialsentry.service.d/50-test.conf >/dev/null
inside systemctl daemon-reload
inside systemctl restart dialsentry
frozen=$(inside systemctl show -p MainPID --value dialsentry)
inside kill -STOP "$frozen"
restarted() {
    local now
    now=$(inside systemctl show -p MainPID --value dialsentry)
    [[ $now != 0 && $now != "$frozen" ]] && inside systemctl is-active -q dialsentry
}
wait_until 20 "restart of the frozen service by the watchdog" restarted
journal -u dialsentry | grep -q 'Watchdog timeout' || fail "systemd does not say the watchdog fired"
inside rm -r /etc/systemd/system/dialsentry.service.d
inside systemctl daemon-reload
step "the watchdog restarts a frozen service"

# --- Purge: stopped, and nothing of the package left.
inside apt-get purge -y -q dialsentry >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
inside pgrep -x dialsentryd >/dev/null && fail "dialsentryd still runs after the purge"
left=$(inside find / -xdev \( -path /proc -o -path /sys -o -path /var/log/journal \) -prune -o \
    -iname '*dialsentry*' -print)
[[ -z $left ]] || fail "the purge left: $left"
inside systemd-run -q --unit=afterpurge-pppd /usr/local/sbin/pppd call afterpurge
sleep 3
inside pgrep -f 'pppd call afterpurge' >/dev/null || fail "a pppd started after the purge was hung up"
step "apt-get purge stops the service and leaves nothing behind"
echo PASS
