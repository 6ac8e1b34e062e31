#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one test in a process namespace of its own, with a /proc that shows its processes alone,
# and in a mount namespace whose /etc/ppp/peers is an empty folder of its own.
#
# As root, the programs under test guard every pppd they see in /proc and end the ones they do not
# authorize. Run beside each other, they would end the stand-in pppds of other tests, or a pppd of
# the machine's. In a namespace of its own, a test sees and signals only what it started itself.
# The test runs as a child of the namespace's first process, not as that process: the first
# process of a namespace ignores every signal it has no handler for, which the programs and the
# tests rely on.
#
# The programs also read the phonebook of pppd, /etc/ppp/peers, and list or authorize its
# entries: a machine's own peers would change what a test sees. So an empty tmpfs lies over
# /etc/ppp/peers (its source is named dialsentry-peers, which a test may check before it lays
# peers there); where the machine has no such folder, one is made first on a copy-on-write layer
# over /etc (or /etc/ppp), held in memory, and the machine's /etc stays untouched. Everything
# goes with the namespace.
#
# When the namespace cannot be made (not root, or no namespaces allowed), the test runs as it is:
# an ordinary user's programs cannot end root's pppds, but they do see the machine's peers.
#
# Usage: own_processes.sh COMMAND [ARGUMENTS...]

# shellcheck disable=SC2016 # expanded in the namespace
lay_own_peers='
if [ ! -d /etc/ppp/peers ]; then
    base=/etc/ppp
    [ -d "$base" ] || base=/etc
    layer=$(mktemp -d /tmp/dialsentry-etc.XXXXXX) || exit 1
    mount -t tmpfs -o mode=0700 dialsentry-etc "$layer" &&
        mkdir "$layer/upper" "$layer/work" &&
        mount -t overlay dialsentry-etc \
            -o "lowerdir=$base,upperdir=$layer/upper,workdir=$layer/work" "$base" &&
        umount "$layer" && rmdir "$layer" && mkdir -p /etc/ppp/peers || {
        umount "$layer" 2>/dev/null
        rmdir "$layer" 2>/dev/null
        echo "own_processes.sh: cannot lay a folder of its own where /etc/ppp/peers goes" >&2
        exit 1
    }
fi
mount -t tmpfs -o mode=0755 dialsentry-peers /etc/ppp/peers || {
    echo "own_processes.sh: cannot lay an empty folder over /etc/ppp/peers" >&2
    exit 1
}
'

if [ "$(id -u)" -eq 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
    exec unshare --pid --fork --mount-proc --propagation private --kill-child \
        sh -c "$lay_own_peers"'"$@"; exit $?' sh "$@"
fi
exec "$@"
