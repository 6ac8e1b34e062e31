# SPDX-License-Identifier: MIT
'''A python3-dbusmock template of ModemManager: modems with their bearers, voice calls, SMS and
USSD session, published as ModemManager publishes them.

Its ObjectManager lists the modems only; a modem lists its bearers (Modem.Bearers), calls
(Modem.Voice.Calls) and messages (Modem.Messaging.Messages), each an object of its own. Every
object is numbered with the lowest number free, so that a path comes back for the next object
as soon as one is removed. Methods as ModemManager has them:
  Modem.Simple.Connect(a{sv}) -> o     a connected bearer with those Properties
  Bearer.Disconnect()                  Connected becomes false
  Modem.Voice.CreateCall(a{sv}) -> o   an outgoing call to "number", signalled by CallAdded
  Call.Start(), Call.Hangup()          the call dials, or ends (State 7)
  Modem.Messaging.Create(a{sv}) -> o   an SMS to submit to "number", signalled by Added
  Sms.Send()                           the SMS is sent (State 5)
  Modem.Messaging.Delete(o)            the SMS is gone, signalled by Deleted
  Modem.Modem3gpp.Ussd.Initiate(s)     a session waiting for the user's answer to a menu (State 3)
  Modem.Modem3gpp.Ussd.Cancel()        the session ends (State 1)
and on org.freedesktop.DBus.Mock of the manager, for tests:
  AddModem(s model) -> o, RemoveModem(o), AddIncomingCall(o modem, s number) -> o,
  AddSentSms(o modem, s number) -> o.
'''

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
MAIN_IFACE = 'org.freedesktop.ModemManager1'
SYSTEM_BUS = True

OBJECT_MANAGER_IFACE = 'org.freedesktop.DBus.ObjectManager'
MODEM = 'org.freedesktop.ModemManager1.Modem'
SIMPLE = MODEM + '.Simple'
VOICE = MODEM + '.Voice'
MESSAGING = MODEM + '.Messaging'
USSD = MODEM + '.Modem3gpp.Ussd'
BEARER = 'org.freedesktop.ModemManager1.Bearer'
CALL = 'org.freedesktop.ModemManager1.Call'
SMS = 'org.freedesktop.ModemManager1.Sms'


def new_path(kind):
    number = 0
    while f'{MAIN_OBJ}/{kind}/{number}' in mockobject.objects:
        number += 1
    return f'{MAIN_OBJ}/{kind}/{number}'


def paths(value):
    return dbus.Array([dbus.ObjectPath(p) for p in value], signature='o')


def append(modem, interface, name, path):
    listed = list(modem.props[interface][name]) + [path]
    modem.UpdateProperties(interface, {name: paths(listed)})


def drop(modem, interface, name, path):
    listed = [p for p in modem.props[interface][name] if p != path]
    modem.UpdateProperties(interface, {name: paths(listed)})


def add_child(kind, interface, props, methods):
    path = new_path(kind)
    manager = mockobject.objects[MAIN_OBJ]
    manager.AddObject(path, interface, props, [])
    child = mockobject.objects[path]
    for name, in_sig, out_sig, code in methods:
        child.AddMethod(interface, name, in_sig, out_sig, code)
    return path, child


def simple_connect(modem, settings):
    path, _ = add_child('Bearer', BEARER, {
        'Connected': dbus.Boolean(True),
        'Interface': dbus.String('wwan0'),
        'Properties': dbus.Dictionary(settings, signature='sv'),
    }, [('Disconnect', '', '', lambda bearer: bearer.UpdateProperties(
        BEARER, {'Connected': dbus.Boolean(False)}))])
    append(modem, MODEM, 'Bearers', path)
    return dbus.ObjectPath(path)


def add_call(modem, number, direction, state):
    def hangup(call):
        call.UpdateProperties(CALL, {'State': dbus.Int32(7)})

    def start(call):
        call.UpdateProperties(CALL, {'State': dbus.Int32(1)})

    path, _ = add_child('Call', CALL, {
        'Number': dbus.String(number),
        'Direction': dbus.Int32(direction),
        'State': dbus.Int32(state),
        'StateReason': dbus.Int32(0),
    }, [('Hangup', '', '', hangup), ('Start', '', '', start)])
    append(modem, VOICE, 'Calls', path)
    modem.EmitSignal(VOICE, 'CallAdded', 'o', [dbus.ObjectPath(path)])
    return dbus.ObjectPath(path)


def add_sms(modem, number, state, pdu_type=2):
    def send(sms):
        sms.UpdateProperties(SMS, {'State': dbus.UInt32(4)})
        sms.UpdateProperties(SMS, {'State': dbus.UInt32(5)})

    path, _ = add_child('SMS', SMS, {
        'Number': dbus.String(number),
        'Text': dbus.String('x'),
        'PduType': dbus.UInt32(pdu_type),
        'State': dbus.UInt32(state),
    }, [('Send', '', '', send), ('Store', 'u', '', '')])
    append(modem, MESSAGING, 'Messages', path)
    modem.EmitSignal(MESSAGING, 'Added', 'ob', [dbus.ObjectPath(path), dbus.Boolean(False)])
    return dbus.ObjectPath(path)


def delete_sms(modem, path):
    if path not in modem.props[MESSAGING]['Messages']:
        raise dbus.exceptions.DBusException('No such message',
                                            name='org.freedesktop.ModemManager1.Error.Core.NotFound')
    drop(modem, MESSAGING, 'Messages', path)
    mockobject.objects[MAIN_OBJ].RemoveObject(path)
    modem.EmitSignal(MESSAGING, 'Deleted', 'o', [dbus.ObjectPath(path)])


def ussd_initiate(modem, _command):
    # The network answers with a menu and waits for the user's choice, as a subscription does.
    modem.UpdateProperties(USSD, {'State': dbus.UInt32(3),
                                  'NetworkRequest': dbus.String('1) Abbonati a <b>Oroscopo</b>')})
    return dbus.String('')


def managed_objects(_manager):
    return dbus.Dictionary({
        dbus.ObjectPath(path): dbus.Dictionary(obj.props, signature='sa{sv}')
        for path, obj in mockobject.objects.items() if path.startswith(MAIN_OBJ + '/Modem/')
    }, signature='oa{sa{sv}}')


def load(mock, _parameters):
    mock.AddMethod(OBJECT_MANAGER_IFACE, 'GetManagedObjects', '', 'a{oa{sa{sv}}}', managed_objects)
    mock.AddMethod(MAIN_IFACE, 'ScanDevices', '', '', '')


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='o')
def AddModem(self, model):
    path = new_path('Modem')
    self.AddObject(path, MODEM, {
        'Manufacturer': dbus.String('Dialsentry'),
        'Model': dbus.String(model),
        'Bearers': paths([]),
        'Ports': dbus.Array([dbus.Struct((dbus.String('ttyUSB2'), dbus.UInt32(3)))],
                            signature='(su)'),
        'State': dbus.Int32(8),
    }, [])
    modem = mockobject.objects[path]
    modem.AddProperties(SIMPLE, {})
    modem.AddMethod(SIMPLE, 'Connect', 'a{sv}', 'o', simple_connect)
    modem.AddProperties(VOICE, {'Calls': paths([])})
    modem.AddMethod(VOICE, 'CreateCall', 'a{sv}', 'o',
                    lambda m, props: add_call(m, str(props.get('number', '')), 2, 0))
    modem.AddProperties(MESSAGING, {'Messages': paths([])})
    modem.AddMethod(MESSAGING, 'Create', 'a{sv}', 'o',
                    lambda m, props: add_sms(m, str(props.get('number', '')), 0))
    modem.AddMethod(MESSAGING, 'Delete', 'o', '', delete_sms)
    modem.AddProperties(USSD, {'State': dbus.UInt32(1), 'NetworkRequest': dbus.String(''),
                               'NetworkNotification': dbus.String('')})
    modem.AddMethod(USSD, 'Initiate', 's', 's', ussd_initiate)
    modem.AddMethod(USSD, 'Cancel', '', '',
                    lambda m: m.UpdateProperties(USSD, {'State': dbus.UInt32(1)}))
    self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                    [dbus.ObjectPath(path), dbus.Dictionary(modem.props, signature='sa{sv}')])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='oasau', out_signature='')
def SetPorts(_self, modem, names, types):
    ports = [dbus.Struct((dbus.String(name), dbus.UInt32(kind))) for name, kind in zip(names, types)]
    mockobject.objects[modem].UpdateProperties(MODEM, {'Ports': dbus.Array(ports, signature='(su)')})


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def RemoveModem(self, path):
    modem = mockobject.objects[path]
    children = list(modem.props[MODEM]['Bearers']) + list(modem.props[VOICE]['Calls']) + \
        list(modem.props[MESSAGING]['Messages'])
    interfaces = dbus.Array(list(modem.props.keys()), signature='s')
    for child in children:
        if child in mockobject.objects:
            self.RemoveObject(child)
    self.RemoveObject(path)
    self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas',
                    [dbus.ObjectPath(path), interfaces])


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='o')
def AddIncomingCall(_self, modem, number):
    return add_call(mockobject.objects[modem], number, 1, 3)


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='o')
def AddCdmaSms(_self, modem, number):
    """A CDMA message to send, stored, as a program creates one on a CDMA modem."""
    return add_sms(mockobject.objects[modem], number, 1, 5)


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='o')
def AddSentSms(_self, modem, number):
    return add_sms(mockobject.objects[modem], number, 5)
