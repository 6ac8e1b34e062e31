# SPDX-License-Identifier: MIT
# Sourced by the end-to-end test scripts, which define fail().
# wait_until SECONDS WHAT COMMAND...: runs COMMAND every 10 ms until it succeeds.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(($(date +%s%N) + seconds * 1000000000))
    until "$@"; do
        (($(date +%s%N) < deadline)) || fail "no $what within ${seconds} s"
        sleep 0.01
    done
}
