// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

namespace desktop {

// Whether the session bus, and the notification-area host on it, answer in time, asked through a
// connection of its own that never waits past a deadline.
//
// The program needs the session bus only for notifications and the notification-area icon, yet
// Qt reaches it by calls that wait as long as the bus does: its connections, the system bus's
// included, are all made and served on one thread of Qt's, so a session bus that does not answer
// holds the guard's system bus as well; and Qt's check for a notification-area host
// (org.kde.StatusNotifierWatcher) waits on the window's thread, which is the guard's. Asked first,
// a bus that does not answer can be kept from Qt before Qt makes any use of it.
class SessionBusProbe {
  public:
    enum class Outcome {
        Answered,     // the bus answered, and its notification-area host if it has one
        Silent,       // something is there but does not answer: Qt would wait as long
        Unreachable,  // no bus at that address, or no address this probe reads: Qt finds out at
                      // once on its own
    };
    struct Result {
        Outcome outcome;
        QString silence;  // for Silent: what does not answer, in Italian
    };

    static constexpr std::chrono::milliseconds kDeadline{1000};

    // The address Qt would reach the session bus at: DBUS_SESSION_BUS_ADDRESS, or else the user's
    // bus in $XDG_RUNTIME_DIR; empty when the variable keeps Qt off the bus ("disabled:") or
    // names none that Qt would find without starting a bus of its own.
    static QByteArray addressInUse();

    // Connects to `address` and asks the bus, then the notification-area host if one owns its
    // name, within `deadline` in all.
    static Result ask(const QByteArray& address, std::chrono::milliseconds deadline = kDeadline);
};

}  // namespace desktop
