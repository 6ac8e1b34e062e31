#!/bin/bash
# SPDX-License-Identifier: MIT
# The service as the Debian package installs it, extracted (never installed):
# - its files, root's and writable by root alone: the executable in /usr/libexec/dialsentry, the
#   unit in systemd's folder, the bus policy, the polkit actions, the example of the
#   administrator's list (a configuration file, all comments) and the manual pages; never the
#   administrator's list itself (what its maintainer scripts do is package_maintainer_scripts);
# - the unit passes `systemd-analyze verify` and its exposure (`systemd-analyze security`) is
#   2.1 or less (2.0 and the machine's /dev, which the service watches for the programs that
#   open a modem's port: see the unit);
# - the polkit actions are valid against polkit's DTD, with Italian messages and English ones,
#   and the defaults each action needs;
# - `man dialsentry.service` shows dialsentryd(8), and dialsentry(1) refers to it.
#
# Usage: package_service.sh DEB_DIR VERSION
#   VERSION is the program's, without the Debian revision.
set -euo pipefail

debs=("$1"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: not one package in $1: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
readonly unit=lib/systemd/system/dialsentry.service
readonly polkit_dtd=/usr/share/polkit-1/policyconfig-1.dtd
readonly highest_exposure=2.1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb systemd-analyze xmllint man unshare readelf; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (packages: dpkg-dev systemd libxml2-utils man-db util-linux binutils)"
done
[[ -f $polkit_dtd ]] || fail "$polkit_dtd is missing (package polkitd)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
listing=$(dpkg-deb -c "$deb")
mode_of() { awk -v f="./$1" '$6 == f { print $1, $2 }' <<<"$listing"; }
expect_mode() { # PATH MODE
    [[ $(mode_of "$1") == "$2 root/root" ]] || fail "$1 is '$(mode_of "$1")', not '$2 root/root'"
}
expect_mode usr/libexec/dialsentry/dialsentryd -rwxr-xr-x
expect_mode usr/bin/dialsentryctl -rwxr-xr-x
expect_mode "$unit" -rw-r--r--
expect_mode usr/share/dbus-1/system.d/it.quorvel.Dialsentry1.conf -rw-r--r--
expect_mode usr/share/polkit-1/actions/it.quorvel.dialsentry.policy -rw-r--r--
expect_mode etc/dialsentry/ drwxr-xr-x
expect_mode etc/dialsentry/authorized.example -rw-r--r--
expect_mode usr/share/man/man8/dialsentryd.8.gz -rw-r--r--
expect_mode usr/share/man/man8/dialsentry.service.8.gz -rw-r--r--
[[ ! -e $root/etc/dialsentry/authorized ]] || fail "the package installs the administrator's list"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/dialsentry/authorized.example ||
    fail "the example list is not a configuration file"
readelf -S "$root/usr/libexec/dialsentry/dialsentryd" | grep '\.symtab' >/dev/null &&
    fail "the packaged dialsentryd is not stripped"
[[ $("$root/usr/libexec/dialsentry/dialsentryd" --version) == "dialsentryd $2" ]] ||
    fail "the packaged dialsentryd says $("$root/usr/libexec/dialsentry/dialsentryd" --version)"
[[ $("$root/usr/bin/dialsentryctl" --version) == "dialsentryctl $2" ]] ||
    fail "the packaged dialsentryctl says $("$root/usr/bin/dialsentryctl" --version)"
if grep -v -E '^(#.*)?$' "$root/etc/dialsentry/authorized.example"; then
    fail "the example list names connections (above): copied unchanged it must authorize none"
fi
echo "files: the service, its unit, bus policy, polkit actions, example list and manual pages"

# --- The unit. verify wants the executable where ExecStart says and the manual page that
# Documentation= names: a mount namespace lays the extracted ones there, and the machine's
# /usr/libexec stays as it is.
grep -qx 'ExecStart=/usr/libexec/dialsentry/dialsentryd' "$root/$unit" ||
    fail "the unit does not start /usr/libexec/dialsentry/dialsentryd: $(grep ExecStart "$root/$unit")"
if unshare --mount true 2>/dev/null; then
    isolation=(unshare --mount)
else
    isolation=(unshare --map-root-user --mount)
fi
# shellcheck disable=SC2016 # expanded in the namespace
if ! "${isolation[@]}" sh -c 'mount -t tmpfs tmpfs /usr/libexec && mkdir /usr/libexec/dialsentry &&
        mount --bind "$1/usr/libexec/dialsentry" /usr/libexec/dialsentry &&
        MANPATH="$1/usr/share/man" exec systemd-analyze verify "$1/$2"' \
        verify "$root" "$unit" >"$work/verify.log" 2>&1; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify refuses the unit"
fi
[[ ! -s $work/verify.log ]] || fail "systemd-analyze verify has findings: $(cat "$work/verify.log")"
systemd-analyze security --offline=true --root="$root" dialsentry.service >"$work/security.log" 2>&1 ||
    fail "systemd-analyze security failed: $(cat "$work/security.log")"
exposure=$(sed -nE 's/.*Overall exposure level for dialsentry\.service: ([0-9.]+).*/\1/p' "$work/security.log")
[[ -n $exposure ]] || fail "no exposure level in: $(cat "$work/security.log")"
awk -v e="$exposure" -v most="$highest_exposure" 'BEGIN { exit !(e <= most) }' ||
    fail "the unit's exposure is $exposure, above $highest_exposure: $(grep '✗' "$work/security.log")"
echo "unit: systemd-analyze verify finds nothing; exposure $exposure"

# --- The polkit actions.
policy="$root/usr/share/polkit-1/actions/it.quorvel.dialsentry.policy"
xmllint --noout --dtdvalid "$polkit_dtd" "$policy" || fail "the polkit actions are not valid"
action() { xmllint --xpath "string(/policyconfig/action[@id='$1']/$2)" "$policy"; }
expect_action() { # ID PATH VALUE
    [[ $(action "$1" "$2") == "$3" ]] || fail "$1: $2 is '$(action "$1" "$2")', not '$3'"
}
expect_action it.quorvel.dialsentry.hang-up defaults/allow_active yes
expect_action it.quorvel.dialsentry.hang-up defaults/allow_inactive auth_admin
expect_action it.quorvel.dialsentry.hang-up defaults/allow_any auth_admin
for setting in allow_active allow_inactive allow_any; do
    expect_action it.quorvel.dialsentry.manage "defaults/$setting" auth_admin_keep
done
for id in it.quorvel.dialsentry.hang-up it.quorvel.dialsentry.manage; do
    for text in description message; do
        italian=$(action "$id" "$text[not(@xml:lang)]")
        english=$(action "$id" "$text[@xml:lang='en']")
        [[ -n $italian && -n $english && $italian != "$english" ]] ||
            fail "$id: $text is not given in Italian and English: '$italian' / '$english'"
    done
done
[[ $(action it.quorvel.dialsentry.hang-up 'message[not(@xml:lang)]') == *"è necessaria l'autenticazione"* ]] ||
    fail "the default message is not Italian"
echo "polkit actions: valid, Italian and English, hang-up for the active session, manage for administrators"

# --- The manual pages.
man_page_of() { MANPATH="$root/usr/share/man" man -w "$1" 2>/dev/null; }
[[ $(man_page_of dialsentry.service) == "$root/usr/share/man/man8/dialsentryd.8.gz" ]] ||
    fail "man dialsentry.service shows '$(man_page_of dialsentry.service)'"
gzip -dc "$root/usr/share/man/man8/dialsentryd.8.gz" | grep -q '^\.TH DIALSENTRYD 8 ' ||
    fail "dialsentryd.8 has no section 8 title"
gzip -dc "$root/usr/share/man/man1/dialsentry.1.gz" | sed -n '/^\.SH SEE ALSO/,$p' | grep -qx '\.BR dialsentryd (8),' ||
    fail "dialsentry(1) does not refer to dialsentryd(8)"
echo "manual pages: dialsentryd(8), man dialsentry.service leads to it, dialsentry(1) refers to it"

echo PASS
