#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Every signal sent on the system bus from the service's object path, one a line, as
# `gdbus monitor` prints them: "PATH: INTERFACE.MEMBER (ARGUMENTS)". Unlike `gdbus monitor
# --dest`, which subscribes to a name's owner only once it has seen the owner appear, the match
# is on the path alone and is in place before the first line is printed, so that the signals a
# service sends in the moment it takes its name are not missed.
#
# Usage: signal_monitor.py OBJECT_PATH
import sys

from gi.repository import Gio, GLib

path = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)


def told(_connection, _sender, object_path, interface, member, arguments):
    print(f"{object_path}: {interface}.{member} {arguments.print_(True)}", flush=True)


bus.signal_subscribe(None, None, None, path, None, Gio.DBusSignalFlags.NONE, told)
# The bus reads a connection's messages in order: once it has answered this call, it has
# taken the match asked for before it.
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
              None, None, Gio.DBusCallFlags.NONE, -1, None)
print(f"Monitoring signals from {path}", flush=True)
GLib.MainLoop().run()
