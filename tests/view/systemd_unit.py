# SPDX-License-Identifier: MIT
'''A python3-dbusmock template: systemd's manager with the one unit dialsentry.service, whose
ActiveState is the "state" parameter ("activating" unless given).'''

import dbus

BUS_NAME = 'org.freedesktop.systemd1'
MAIN_OBJ = '/org/freedesktop/systemd1'
MAIN_IFACE = 'org.freedesktop.systemd1.Manager'
SYSTEM_BUS = True

UNIT_PATH = '/org/freedesktop/systemd1/unit/dialsentry_2eservice'


def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'GetUnit', 's', 'o',
                   'if args[0] != "dialsentry.service":\n'
                   '    raise dbus.exceptions.DBusException("Unit not loaded.", '
                   'name="org.freedesktop.systemd1.NoSuchUnit")\n'
                   f'ret = dbus.ObjectPath("{UNIT_PATH}")')
    mock.AddObject(UNIT_PATH, 'org.freedesktop.systemd1.Unit',
                   {'ActiveState': dbus.String(parameters.get('state', 'activating'))}, [])
