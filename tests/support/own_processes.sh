#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one test in a process namespace of its own, with a /proc that shows its processes alone.
#
# As root, the programs under test guard every pppd they see in /proc and end the ones they do not
# authorize. Run beside each other, they would end the stand-in pppds of other tests, or a pppd of
# the machine's. In a namespace of its own, a test sees and signals only what it started itself.
# The test runs as a child of the namespace's first process, not as that process: the first
# process of a namespace ignores every signal it has no handler for, which the programs and the
# tests rely on. When the namespace cannot be made (not root, or no namespaces allowed), the test
# runs as it is: an ordinary user's programs cannot end root's pppds.
#
# Usage: own_processes.sh COMMAND [ARGUMENTS...]
if [ "$(id -u)" -eq 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
    exec unshare --pid --fork --mount-proc --kill-child sh -c '"$@"; exit $?' sh "$@"
fi
exec "$@"
