#!/bin/bash
# SPDX-License-Identifier: MIT
# The Debian package end to end: its control fields, file list and files are checked (licence,
# changelog, AppStream record, desktop and login entries, the icon at every size), and it is
# extracted (never installed) into a temporary root. The extracted /usr/bin/dialsentry then runs
# as an ordinary user, for whom that folder is read-only, as it is for an installed program:
#   1. with no system bus (the pppd backend): the window appears and nothing is written into the
#      extracted tree;
#   2. on a private system bus with dbusmock's NetworkManager holding two profiles: the snapshot
#      goes to ~/.local/share/Quorvel/Dialsentry/Dialsentry.dat, and the guard reads it from there
#      while it runs (an active connection it lists stays up; taken out of the file, it is hung up).
#
# Usage: package_e2e.sh DEB_DIR VERSION CONTACT_MAIL
#   DEB_DIR holds the package (tests/package/build_deb.sh); VERSION is the package's, with the
#   Debian revision.
#
# Run as root, the program runs as nobody (root may write any folder); run as another user, the
# extracted program folder is made read-only. Everything started here is stopped on the way out.
set -euo pipefail

deb_dir=$1
version=$2
mail=$3

readonly caption='Quorvel - Dialsentry'
readonly source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly icon_sizes=(16 32 48 64 128 256)
readonly icon_theme=./usr/share/icons/hicolor
readonly metainfo=./usr/share/metainfo/it.quorvel.Dialsentry.metainfo.xml
readonly autostart=./etc/xdg/autostart/dialsentry.desktop
files=(
    ./usr/bin/dialsentry
    ./usr/bin/dialsentryctl
    ./usr/share/man/man1/dialsentryctl.1.gz
    ./usr/libexec/dialsentry/dialsentryd
    ./lib/systemd/system/dialsentry.service
    ./usr/share/dbus-1/system.d/it.quorvel.Dialsentry1.conf
    ./usr/share/polkit-1/actions/it.quorvel.dialsentry.policy
    ./etc/dialsentry/authorized.example
    ./usr/share/man/man8/dialsentryd.8.gz
    ./usr/share/man/man8/dialsentry.service.8.gz
    ./usr/share/applications/dialsentry.desktop
    "$autostart"
    "$metainfo"
    "$icon_theme/scalable/apps/dialsentry.svg"
    ./usr/share/man/man1/dialsentry.1.gz
    ./usr/share/doc/dialsentry/copyright
    ./usr/share/doc/dialsentry/changelog.Debian.gz
    ./usr/share/lintian/overrides/dialsentry
)
for size in "${icon_sizes[@]}"; do files+=("$icon_theme/${size}x${size}/apps/dialsentry.png"); done

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/mock_network_manager.sh"

require_tools dpkg-deb dpkg-parsechangelog readelf gzip identify compare rsvg-convert appstreamcli \
    Xvfb xdotool dbus-daemon gdbus setpriv python3:dbusmock

# The user folders and the extracted tree must be reachable for the program's user.
chmod 755 "$work"

architecture=$(dpkg --print-architecture)
deb="$deb_dir/dialsentry_${version}_${architecture}.deb"
[[ -f $deb ]] || fail "no $(basename "$deb") in $deb_dir: $(ls "$deb_dir")"
echo "checking $(basename "$deb")"

# --- Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() { # NAME VALUE
    [[ $(field "$1") == "$2" ]] || fail "$1 is '$(field "$1")', not '$2'"
}
expect_field Package dialsentry
expect_field Version "$version"
expect_field Architecture "$architecture"
expect_field Maintainer "Quorvel <$mail>"
expect_field Section net
# The package names of a relation field, one a line, without their versions.
names_in() { field "$1" | sed 's/[,|]/\n/g' | awk 'NF { print $1 }'; }
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libsystemd0 libc6 \
    libstdc++6 qt6-qpa-plugins; do
    names_in Depends | grep -qxF "$library" || fail "Depends lacks $library: $(field Depends)"
done
for recommended in fonts-liberation xdg-utils qt6-wayland qt6-translations-l10n; do
    names_in Recommends | grep -qxF "$recommended" ||
        fail "Recommends lacks $recommended: $(field Recommends)"
done
description=$(field Description)
[[ $(head -n1 <<<"$description") == "Desktop guard for dial-up connections" ]] ||
    fail "summary is '$(head -n1 <<<"$description")'"
(($(wc -l <<<"$description") > 3)) || fail "no long description: $description"

# --- The file list: exactly the program's files, all owned by root and writable by root only.
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
expected=$(printf '%s\n' "${files[@]}" | sort)
[[ $actual == "$expected" ]] || fail "the package holds"$'\n'"$actual"$'\n'"not"$'\n'"$expected"
awk '$2 != "root/root" || $1 ~ /^.{5}w|^.{8}w/ { bad = 1; print } END { exit bad }' <<<"$listing" >&2 ||
    fail "entries above are not root's, or are writable by others than root"
grep -q -- '^-rwxr-xr-x .* \./usr/bin/dialsentry$' <<<"$listing" || fail "usr/bin/dialsentry is not 0755"
# The files under /etc are configuration files, whose local changes dpkg keeps.
[[ $(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles) == "${autostart#.}"$'\n'/etc/dialsentry/authorized.example ]] ||
    fail "conffiles is not ${autostart#.} and /etc/dialsentry/authorized.example"

# --- Extracted, the files are what they claim to be.
root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/dialsentry"
readelf -S "$program" | grep '\.symtab' >/dev/null && fail "the packaged program is not stripped"
gzip -t "$root/usr/share/man/man1/dialsentry.1.gz" || fail "the manual page is not gzip"
gzip -dc "$root/usr/share/man/man1/dialsentry.1.gz" | grep '^\.TH DIALSENTRY 1 ' >/dev/null ||
    fail "the manual page has no section 1 title"
desktop="$root/usr/share/applications/dialsentry.desktop"
if ! grep -qx 'Exec=dialsentry' "$desktop" || ! grep -qx 'Icon=dialsentry' "$desktop"; then
    fail "the desktop entry does not start dialsentry with its icon"
fi
# The login entry starts it in the notification area, and only once the user has switched it on.
login="$root/${autostart#./}"
if ! grep -qx 'Exec=dialsentry --minimized' "$login" || ! grep -qx 'Hidden=true' "$login"; then
    fail "the login entry is not a hidden start of dialsentry --minimized"
fi

# The licence: Debian's machine-readable format, with the very text of LICENSE.
copyright="$root/usr/share/doc/dialsentry/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not name the licence"
licence_text() { sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE"; }
copyright_text() { sed -n '/^ Permission is hereby granted/,/^[^ ]/p' "$copyright" | sed 's/^ //; s/^\.$//'; }
[[ $(copyright_text) == "$(licence_text)" ]] ||
    fail "the licence in the copyright file differs from LICENSE:"$'\n'"$(diff <(copyright_text) <(licence_text))"

# The changelog is Debian's, compressed, and its newest entry is this package's version.
changelog="$root/usr/share/doc/dialsentry/changelog.Debian.gz"
gzip -t "$changelog" || fail "the changelog is not gzip"
gzip -dc "$changelog" >"$work/changelog"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]] ||
    fail "the changelog's newest entry is not $version"

# The AppStream record validates together with the desktop entry and icon it names, and its
# newest release is the program's version.
appstreamcli validate-tree --no-net --strict "$root" >"$work/appstream.log" 2>&1 ||
    fail "the installed AppStream record does not validate: $(cat "$work/appstream.log")"
grep -q "<release version=\"${version%-*}\"" "$root/${metainfo#./}" ||
    fail "the AppStream record has no release ${version%-*}"

# The icon at every size, and the scalable one, is the window's picture: each is compared with the
# 32x32 program icon scaled to its size (a flipped, recoloured or empty picture differs by 0.23
# and more, the same picture by less than 0.16).
matches_program_icon() { # PICTURE SIZE
    local difference
    # compare's status tells only whether the pictures differ at all; the figure is what counts.
    difference=$({ compare -metric RMSE "$1" \( "$source_dir/resources/art/program_icon.png" \
        -resize "$2x$2!" \) null: 2>&1 || true; } | sed -E 's/.*\((.*)\)/\1/')
    awk -v d="$difference" 'BEGIN { exit !(d < 0.19) }' || fail "$1 is not the program icon (RMSE $difference)"
}
for size in "${icon_sizes[@]}"; do
    icon="$root/${icon_theme#./}/${size}x${size}/apps/dialsentry.png"
    [[ $(identify -format '%m %wx%h' "$icon") == "PNG ${size}x${size}" ]] ||
        fail "the ${size}x${size} icon is $(identify -format '%m %wx%h' "$icon")"
    matches_program_icon "$icon" "$size"
done
rsvg-convert --width 128 --height 128 --output "$work/scalable.png" \
    "$root/${icon_theme#./}/scalable/apps/dialsentry.svg" || fail "the scalable icon does not render"
matches_program_icon "$work/scalable.png" 128
echo "files: licence, changelog, AppStream record, entries and icons as they should be"

# --- The user who runs the packaged program, and the folders that are theirs.
mkdir -p "$work/home" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
if (($(id -u) == 0)); then
    chown -R root:root "$root"
    chmod -R go-w "$root"
    chown -R 65534:65534 "$work/home" "$work/data" "$work/runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    chmod a-w "$root/usr/bin"
    as_user=()
fi
"${as_user[@]}" test -w "$root/usr/bin" && fail "the program's folder is writable for its user"
tree_state() { find "$root" -printf '%P %m %s %T@\n' | sort; }
tree_before=$(tree_state)

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
children+=("$!")
wait_until 30 "X server" test -s "$work/display"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
export DBUS_SESSION_BUS_ADDRESS=disabled: HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
unset LC_ALL LC_MESSAGES LANGUAGE # the program speaks its own Italian, which the checks read
unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_CACHE_HOME

window_up() { [[ -n $(xdotool search --onlyvisible --name "$caption" 2>/dev/null) ]]; }
without_journal="$(dirname "${BASH_SOURCE[0]}")/../support/without_journal.sh"
start_program() { # LOG
    # Away from the machine's journal, which would otherwise keep the program's records.
    bash "$without_journal" "${as_user[@]}" "$program" >"$work/$1" 2>&1 &
    program_pid=$!
    children+=("$program_pid")
    wait_until 20 "program window" window_up
}
stop_program() {
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}

# --- 1. No system bus: the pppd backend, whatever /etc/ppp/peers holds (read only).
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus" XDG_DATA_HOME="$work/data"
start_program program-pppd.log
sleep 1.5 # a tick of the watch has run
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself"
stop_program
[[ $(tree_state) == "$tree_before" ]] || fail "the program changed the extracted tree"
echo "pppd backend: window shown, extracted tree untouched"

# --- 2. A private system bus whose NetworkManager has the profiles Home and Office.
start_mock_network_manager

no_hang_up() { [[ $(hang_ups) == '(@a(tav) [],)' ]]; }
hung_up() { ! no_hang_up; }

add_device
home_profile=$(add_profile Home)
add_profile Office >/dev/null

# The default data folder of the user: ~/.local/share.
unset XDG_DATA_HOME
snapshot="$work/home/.local/share/Quorvel/Dialsentry/Dialsentry.dat"
start_program program-nm.log
wait_until 10 "snapshot in the data folder" test -s "$snapshot"
[[ $(od -An -c "$snapshot" | tr -s ' \n' ' ') == ' H o m e \r \n O f f i c e \r \n ' ]] ||
    fail "the snapshot holds $(od -An -c "$snapshot")"
[[ $(tree_state) == "$tree_before" ]] || fail "the program changed the extracted tree"

# Home is connected: the file in the data folder authorizes it, so it stays up.
activate "$home_profile" >/dev/null
sleep 2.5 # two ticks of the watch
no_hang_up || fail "an authorized connection was hung up: $(hang_ups)"

# Home taken out of that file: the next tick hangs it up.
printf 'Office\r\n' >"$snapshot"
wait_until 10 "hang-up once Home left the data folder's file" hung_up
stop_program
[[ $(tree_state) == "$tree_before" ]] || fail "the program changed the extracted tree"
echo "NetworkManager backend: snapshot in the data folder, read from there while running"

# --- 3. Root, who may write the extracted usr/bin, still keeps the list in its own data folder:
# a folder inside a usr tree belongs to the package manager.
if (($(id -u) == 0)); then
    mkdir -p "$work/root-home" "$work/root-runtime"
    chmod 700 "$work/root-home" "$work/root-runtime"
    test -w "$root/usr/bin" || fail "root cannot write the extracted usr/bin"
    as_user=()
    HOME="$work/root-home" XDG_RUNTIME_DIR="$work/root-runtime" start_program program-root.log
    root_snapshot="$work/root-home/.local/share/Quorvel/Dialsentry/Dialsentry.dat"
    wait_until 10 "root's snapshot in root's data folder" test -s "$root_snapshot"
    stop_program
    [[ $(tree_state) == "$tree_before" ]] || fail "root's run changed the extracted tree"
    [[ $(stat -c %a "$(dirname "$root_snapshot")") == 700 ]] ||
        fail "root's data folder is not 0700"
    echo "root: snapshot in root's data folder, nothing in the extracted usr/bin"
fi

echo "PASS"
