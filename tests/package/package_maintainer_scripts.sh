#!/bin/bash
# SPDX-License-Identifier: MIT
# The package's maintainer scripts, extracted and run as dpkg runs them (never installed), with
# deb-systemd-helper, deb-systemd-invoke and systemctl replaced by stand-ins that write down
# what they are asked, inside a mount namespace whose /run says systemd runs and whose /var/lib
# holds a state folder of the service's:
# - a fresh install enables nothing and only records the links a purge must remove;
# - a reinstall of a unit that was enabled enables it again and restarts it;
# - a remove stops the service first and keeps its state; an upgrade does not stop it;
# - a purge removes the recorded links, the mask and the state folder, and never touches /etc.
#   package_maintainer_scripts.sh DEB_DIR
set -euo pipefail

debs=("$1"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: not one package in $1: ${debs[*]}" >&2; exit 1; }
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root for a mount namespace over /run and /var/lib"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/control" "$work/bin"
dpkg-deb -e "${debs[0]}" "$work/control"
for script in postinst prerm postrm; do
    [[ -x $work/control/$script ]] || fail "the package has no executable $script"
    sh -n "$work/control/$script" || fail "$script is not valid sh"
done
if grep -v '^[[:space:]]*#' "$work/control/postrm" | grep -q '/etc'; then
    fail "postrm touches /etc, where the administrator's list lives"
fi

# Each stand-in writes its name and arguments; "debian-installed" and "was-enabled" answer as
# the case says (STANDIN_INSTALLED, STANDIN_ENABLED).
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
    cat >"$work/bin/$tool" <<STANDIN
#!/bin/sh
echo "$tool \$*" >>"\$STANDIN_LOG"
case "\$*" in
*debian-installed*) [ "\${STANDIN_INSTALLED:-no}" = yes ] ;;
*was-enabled*) [ "\${STANDIN_ENABLED:-no}" = yes ] ;;
esac
STANDIN
    chmod 755 "$work/bin/$tool"
done

# run_case NAME SCRIPT ARGUMENTS...: the calls in $work/NAME.log, and what is left of the state
# folder afterwards in $work/NAME.state ("gone" when nothing is).
run_case() {
    local name=$1 script=$2
    shift 2
    : >"$work/$name.log"
    # shellcheck disable=SC2016 # expanded in the namespace
    STANDIN_LOG="$work/$name.log" STATE_OUT="$work/$name.state" PATH="$work/bin:$PATH" \
        unshare --mount sh -c '
        mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system &&
        mount -t tmpfs tmpfs /var/lib && mkdir /var/lib/dialsentry &&
        touch /var/lib/dialsentry/Dialsentry.dat /var/lib/dialsentry/schedules || exit 1
        "$@" || exit 1
        if [ -e /var/lib/dialsentry ]; then ls /var/lib/dialsentry; else echo gone; fi >"$STATE_OUT"' \
        run "$work/control/$script" "$@" || fail "$script $* failed"
}
# expect_calls NAME CALLS...: the case made exactly these calls, in this order.
expect_calls() {
    local name=$1
    shift
    local wanted
    wanted=$(printf '%s\n' "$@")
    [[ $(cat "$work/$name.log") == "$wanted" ]] ||
        fail "$name made the calls
$(cat "$work/$name.log")
instead of
$wanted"
}
expect_state() { # NAME WHAT-IS-LEFT
    [[ $(tr '\n' ' ' <"$work/$1.state") == "$2" ]] ||
        fail "$1 left '$(tr '\n' ' ' <"$work/$1.state")' in /var/lib/dialsentry, not '$2'"
}

readonly unit=dialsentry.service
run_case fresh-install postinst configure
expect_calls fresh-install "deb-systemd-helper debian-installed $unit" \
    "deb-systemd-helper update-state $unit" "systemctl --system daemon-reload" \
    "deb-systemd-invoke start $unit"
STANDIN_INSTALLED=yes STANDIN_ENABLED=yes run_case reinstall-enabled postinst configure 2.0-1
expect_calls reinstall-enabled "deb-systemd-helper debian-installed $unit" \
    "deb-systemd-helper unmask $unit" "deb-systemd-helper --quiet was-enabled $unit" \
    "deb-systemd-helper enable $unit" "deb-systemd-helper update-state $unit" \
    "systemctl --system daemon-reload" "deb-systemd-invoke restart $unit"
STANDIN_INSTALLED=yes run_case reinstall-disabled postinst configure 2.0-1
expect_calls reinstall-disabled "deb-systemd-helper debian-installed $unit" \
    "deb-systemd-helper unmask $unit" "deb-systemd-helper --quiet was-enabled $unit" \
    "deb-systemd-helper update-state $unit" \
    "systemctl --system daemon-reload" "deb-systemd-invoke restart $unit"
run_case remove prerm remove
expect_calls remove "deb-systemd-invoke stop $unit"
run_case upgrade prerm upgrade 2.0-2
expect_calls upgrade
run_case removed postrm remove
expect_calls removed "deb-systemd-helper mask $unit" "systemctl --system daemon-reload"
expect_state removed "Dialsentry.dat schedules "
run_case purged postrm purge
expect_calls purged "deb-systemd-helper purge $unit" "deb-systemd-helper unmask $unit"
expect_state purged "gone "
echo "PASS: install enables nothing, remove stops the service, purge removes its links and state"
