#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command in a mount namespace of its own with an empty tmpfs on /run, so that nothing it
# sends to the systemd journal (or to anything else under /run) reaches the machine's, and one on
# /var/log/journal, so that nothing it reads comes from there: as root, or else in a user
# namespace of its own in which the caller is root. The command keeps this process's id, and
# SIGINT goes back to its default action, which a shell takes from its background jobs.
#
# Usage: without_journal.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if unshare --mount true 2>/dev/null; then
    isolation=(unshare --mount)
elif unshare --map-root-user --mount true 2>/dev/null; then
    isolation=(unshare --map-root-user --mount)
else
    echo "without_journal.sh: cannot make a mount namespace to keep the journal out of reach" >&2
    exit 125
fi
exec "${isolation[@]}" sh -c 'mount -t tmpfs tmpfs /run &&
    { [ ! -d /var/log/journal ] || mount -t tmpfs tmpfs /var/log/journal; } &&
    exec env --default-signal=INT "$@"' sh "$@"
