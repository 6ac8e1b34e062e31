#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The time from an activation on python3-dbusmock's NetworkManager to the guard's
# DeactivateConnection of it, over many runs: the profile PROFILE (one the guard does not
# authorize) is activated, the clock read just before the call is sent, and the mock's own log
# (dbusmock -l LOG, which stamps every call it takes to the millisecond) tells when the
# DeactivateConnection came. The runs are spread over the second, as bench/reaction_bench.cpp's.
#
# Usage: nm_reaction.py PROFILE_PATH MOCK_LOG RUNS
import random
import sys
import time

import dbus

profile, log, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
bus = dbus.SystemBus()
manager = dbus.Interface(bus.get_object("org.freedesktop.NetworkManager",
                                        "/org/freedesktop/NetworkManager"),
                         "org.freedesktop.NetworkManager")
device = "/org/freedesktop/NetworkManager/Devices/eth0"


def deactivated_at(active, after):
    with open(log, encoding="utf-8") as lines:
        for line in lines:
            stamp, _, rest = line.partition(" ")
            if rest.startswith("DeactivateConnection") and active in rest and float(stamp) >= after:
                return float(stamp)
    return None


times = []
for run in range(runs):
    time.sleep(0.3 + random.random())
    sent = time.time()
    active = str(manager.ActivateConnection(profile, device, "/"))
    deadline = sent + 10
    stamp = None
    while stamp is None and time.time() < deadline:
        time.sleep(0.005)
        stamp = deactivated_at(active, sent - 0.001)
    if stamp is None:
        sys.exit(f"run {run + 1}: no DeactivateConnection of {active}")
    times.append(max(0.0, (stamp - sent) * 1000))
    print(f"run {run + 1}: {times[-1]:.0f} ms", flush=True)
times.sort()
middle = len(times) // 2
median = times[middle] if len(times) % 2 else (times[middle - 1] + times[middle]) / 2
print(f"activation to DeactivateConnection over {runs} runs, min / median / max: "
      f"{times[0]:.0f} / {median:.0f} / {times[-1]:.0f} ms (to the mock's millisecond)")
