#!/bin/bash
# The Debian package end to end: cpack builds it from the build tree into a temporary folder, its
# control fields and file list are checked, and it is extracted (never installed) into a temporary
# root. The extracted /usr/bin/dialsentry then runs as an ordinary user, for whom that folder is
# read-only, as it is for an installed program:
#   1. with no system bus (the pppd backend): the window appears and nothing is written into the
#      extracted tree;
#   2. on a private system bus with dbusmock's NetworkManager holding two profiles: the snapshot
#      goes to ~/.local/share/Quorvel/Dialsentry/Dialsentry.dat, and the guard reads it from there
#      while it runs (an active connection it lists stays up; taken out of the file, it is hung up).
#
# Usage: package_e2e.sh BUILD_DIR VERSION CONTACT_MAIL
#
# Run as root, the program runs as nobody (root may write any folder); run as another user, the
# extracted program folder is made read-only. Everything started here is stopped on the way out.
set -euo pipefail

build=$1
version=$2
mail=$3

readonly caption='Quorvel - Dialsentry'
readonly files=(
    ./usr/bin/dialsentry
    ./usr/share/applications/dialsentry.desktop
    ./usr/share/icons/hicolor/32x32/apps/dialsentry.png
    ./usr/share/man/man1/dialsentry.1.gz
)

work=$(mktemp -d)
children=()

stop_everything() {
    local i
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do kill "${children[i]}" 2>/dev/null || true; done
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do wait "${children[i]}" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true # the read-only program folder, for a user who is not root
    rm -rf "$work"
}
trap stop_everything EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$work"/*.log; do
        [[ -s $log ]] || continue
        echo "--- $(basename "$log")" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_until.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps readelf gzip identify Xvfb xdotool dbus-daemon gdbus setpriv; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (packages: dpkg-dev binutils imagemagick xvfb xdotool dbus libglib2.0-bin)"
done
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || fail "python3-dbusmock is missing"
[[ -f $build/CPackConfig.cmake ]] || fail "$build has no CPackConfig.cmake"

# The user folders and the extracted tree must be reachable for the program's user.
chmod 755 "$work"

# --- Build the package into a folder of its own: the build tree's own package stays as it was.
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || fail "cpack failed"
architecture=$(dpkg --print-architecture)
deb="$work/cpack/dialsentry_${version}_${architecture}.deb"
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/cpack")"
echo "built $(basename "$deb")"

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
names_in Recommends | grep -qxF fonts-liberation ||
    fail "Recommends lacks fonts-liberation: $(field Recommends)"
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

# --- Extracted, the files are what they claim to be.
root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/dialsentry"
readelf -S "$program" | grep -q '\.symtab' && fail "the packaged program is not stripped"
gzip -t "$root/usr/share/man/man1/dialsentry.1.gz" || fail "the manual page is not gzip"
gzip -dc "$root/usr/share/man/man1/dialsentry.1.gz" | grep -q '^\.TH DIALSENTRY 1 ' ||
    fail "the manual page has no section 1 title"
[[ $(identify -format '%m %wx%h' "$root/usr/share/icons/hicolor/32x32/apps/dialsentry.png") == 'PNG 32x32' ]] ||
    fail "the icon is not a 32x32 PNG"
desktop="$root/usr/share/applications/dialsentry.desktop"
if ! grep -qx 'Exec=dialsentry' "$desktop" || ! grep -qx 'Icon=dialsentry' "$desktop"; then
    fail "the desktop entry does not start dialsentry with its icon"
fi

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

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
children+=("$!")
wait_until 10 "X server" test -s "$work/display"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
export DBUS_SESSION_BUS_ADDRESS=disabled: HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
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
cat >"$work/bus.conf" <<'EOF'
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1 >"$work/bus"
children+=("$(sed -n 2p "$work/bus")")
DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p "$work/bus")
/usr/bin/python3 -m dbusmock --system -t networkmanager >"$work/mock.log" 2>&1 &
children+=("$!")
gdbus wait --system --timeout 10 org.freedesktop.NetworkManager

nm() { # OBJECT METHOD ARGUMENTS...
    gdbus call --system -d org.freedesktop.NetworkManager -o "/org/freedesktop/NetworkManager$1" \
        -m "$2" "${@:3}"
}
object_path() { sed -E "s/.*'(\/[^']*)'.*/\1/"; }
add_profile() { # ID -> profile path
    nm /Settings org.freedesktop.NetworkManager.Settings.AddConnection \
        "{'connection': {'id': <'$1'>, 'type': <'802-3-ethernet'>}}" | object_path
}
hang_ups() { nm "" org.freedesktop.DBus.Mock.GetMethodCalls DeactivateConnection; }
no_hang_up() { [[ $(hang_ups) == '(@a(tav) [],)' ]]; }
hung_up() { ! no_hang_up; }

nm "" org.freedesktop.DBus.Mock.AddEthernetDevice eth0 eth0 'int32 100' >/dev/null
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
nm "" org.freedesktop.NetworkManager.ActivateConnection "$home_profile" \
    /org/freedesktop/NetworkManager/Devices/eth0 / >/dev/null
sleep 2.5 # two ticks of the watch
no_hang_up || fail "an authorized connection was hung up: $(hang_ups)"

# Home taken out of that file: the next tick hangs it up.
printf 'Office\r\n' >"$snapshot"
wait_until 10 "hang-up once Home left the data folder's file" hung_up
stop_program
[[ $(tree_state) == "$tree_before" ]] || fail "the program changed the extracted tree"
echo "NetworkManager backend: snapshot in the data folder, read from there while running"

echo "PASS"
