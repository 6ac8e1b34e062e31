#!/bin/bash
# SPDX-License-Identifier: MIT
# The fortified build at work: fortify_probe reads COUNT bytes into a buffer of 8. A read that fits
# goes through; one byte more is stopped before anything is written, by glibc's check, which
# aborts the program with "buffer overflow detected".
#   fortify.sh FORTIFY_PROBE
set -uo pipefail

probe=$1
failed=0

output=$("$probe" 8 2>&1)
status=$?
if ((status != 0)) || [[ $output != 'read 8 bytes' ]]; then
    echo "FAIL: a read of 8 bytes into 8 gave status $status: $output" >&2
    failed=1
fi

output=$("$probe" 9 2>&1)
status=$?
if ((status != 128 + 6)) || [[ $output != *'buffer overflow detected'* ]]; then
    echo "FAIL: a read of 9 bytes into 8 was not stopped (status $status): $output" >&2
    failed=1
fi

((failed == 0)) && echo "PASS: the overflowing read was stopped, the fitting one went through"
exit "$failed"
