#!/bin/bash
# SPDX-License-Identifier: MIT
# dialsentryd end to end on NetworkManager and ModemManager, as the programs of a desktop session
# drive the modem through ModemManager without pppd or NetworkManager:
# - the backend is named "NetworkManager e ModemManager";
# - a call to the number of the snapshot's one entry survives; a call to another number is hung
#   up as ModemManager adds it, before it is started, recorded once and told by HungUp;
# - an SMS to a number that is no line is deleted before it can be sent, and recorded; one found
#   already sent is recorded as sent;
# - an open USSD session is cancelled, and recorded;
# - a bearer that no NetworkManager connection uses is disconnected, named by its APN.
#
# Usage: service_modem_e2e.sh DIALSENTRYD BUS_POLICY
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/service_harness.sh"
service_test "$1" "$2" dbus-daemon gdbus setpriv stdbuf

start_mocked_machine
start_mock modemmanager
add_profile 0212345678 >/dev/null
mm() { # OBJECT METHOD ARGUMENTS...
    gdbus call --system -d org.freedesktop.ModemManager1 -o "$1" -m "$2" "${@:3}"
}
mm_property() { # OBJECT INTERFACE NAME
    mm "$1" org.freedesktop.DBus.Properties.Get "org.freedesktop.ModemManager1.$2" "$3"
}
mm_calls() { mm "$1" org.freedesktop.DBus.Mock.GetMethodCalls "$2" | grep -o "(uint64" | wc -l; }
modem=$(mm /org/freedesktop/ModemManager1 org.freedesktop.DBus.Mock.AddModem EC25 | object_path)
start_service
monitor_signals "$work/signals.log"

property_is Backend "'NetworkManager e ModemManager'" || fail "the backend is $(property Backend)"
echo "the backend is named with ModemManager"

# --- A call to the listed number survives; the user ends it.
call_state() { mm_property "$1" Call State; }
allowed=$(mm "$modem" org.freedesktop.ModemManager1.Modem.Voice.CreateCall \
    "{'number': <'0212345678'>}" | object_path)
mm "$allowed" org.freedesktop.ModemManager1.Call.Start >/dev/null
wait_until 10 "the call seen active" property_is ActiveConnections "['0212345678']"
(($(mm_calls "$allowed" Hangup) == 0)) || fail "the call to the listed number was hung up"
mm "$allowed" org.freedesktop.ModemManager1.Call.Hangup >/dev/null
wait_until 10 "the call seen ended" property_is ActiveConnections "@as []"
echo "a call to the listed number survives"

# --- A call to another number is hung up before it is started.
premium=$(mm "$modem" org.freedesktop.ModemManager1.Modem.Voice.CreateCall \
    "{'number': <'0900<b>123</b>'>}" | object_path)
wait_until 10 "the premium call hung up" eval '[[ $(call_state "$premium") == "(<7>,)" ]]'
(($(mm_calls "$premium" Start) == 0)) || fail "the premium call was started"
wait_until 10 "HungUp for the call" grep -qF "'unauthorized': <['0900<b>123</b>']>" \
    "$work/signals.log"
wait_until 10 "the call's hang-up recorded" grep -q '^<4>«0900<b>123</b>» non autorizzata' \
    "$service_log"
grep -q "Tramite ModemManager: «0900<b>123</b>» chiamata vocale sul modem Dialsentry EC25 ($modem)" \
    "$service_log" || fail "the call's record does not name the modem: $(cat "$service_log")"
(($(grep -c '«0900<b>123</b>» non autorizzata' "$service_log") == 1)) ||
    fail "the call's hang-up is recorded more than once: $(cat "$service_log")"
echo "a call to a number that is no line is hung up before it starts, recorded once"

# --- An SMS to a number that is no line is deleted before it is sent.
sms=$(mm "$modem" org.freedesktop.ModemManager1.Modem.Messaging.Create \
    "{'number': <'48800'>, 'text': <'ABBONATI'>}" | object_path)
wait_until 10 "the SMS deleted" eval \
    '[[ $(mm_property "$modem" Modem.Messaging Messages) == "(<@ao []>,)" ]]'
mm "$sms" org.freedesktop.ModemManager1.Sms.Send >/dev/null 2>&1 && fail "the SMS was still sent"
wait_until 10 "the SMS's deletion recorded" grep -q '«48800» non autorizzata' "$service_log"
echo "an SMS to a number that is no line is deleted before it is sent"

# --- An SMS the modem sent before a check could come is recorded as sent.
sent=$(mm /org/freedesktop/ModemManager1 org.freedesktop.DBus.Mock.AddSentSms "$modem" 48801 |
    object_path)
wait_until 10 "the sent SMS recorded" grep -q \
    "Tramite ModemManager: «48801» SMS già inviato sul modem Dialsentry EC25 ($modem)" \
    "$service_log"
[[ $(mm_property "$modem" Modem.Messaging Messages) != *"$sent"* ]] ||
    fail "the sent SMS to a number that is no line is kept"
echo "an SMS already sent to a number that is no line is recorded as sent"

# --- An open USSD session is cancelled.
mm "$modem" org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd.Initiate "'*4888#'" >/dev/null
wait_until 10 "the USSD session cancelled" eval \
    '[[ $(mm_property "$modem" Modem.Modem3gpp.Ussd State) == "(<uint32 1>,)" ]]'
wait_until 10 "the USSD session recorded" grep -q "«USSD» non autorizzata" "$service_log"
echo "an open USSD session is cancelled and recorded"

# --- A bearer that ModemManager alone connected is disconnected.
bearer=$(mm "$modem" org.freedesktop.ModemManager1.Modem.Simple.Connect \
    "{'apn': <'premium.example'>}" | object_path)
wait_until 10 "the bearer disconnected" eval \
    '[[ $(mm_property "$bearer" Bearer Connected) == "(<false>,)" ]]'
wait_until 10 "the bearer's disconnection recorded" grep -q '«premium.example» non autorizzata' \
    "$service_log"
echo "a bearer no profile uses is disconnected, named by its APN"
