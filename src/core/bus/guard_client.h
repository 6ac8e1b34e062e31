// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCall>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace bus {

// The one client side of the service's methods (it.quorvel.Dialsentry1.xml), for the window and
// dialsentryctl alike: each method is one line here, asked without waiting; dialsentryctl waits
// for its answer (answerOf), the window hears it (whenAnswered). The methods may ask polkit to
// authenticate the user: with `interactive`, each call carries the bus's flag that allows
// interactive authorization, so that polkit asks through the agent the user runs (pkttyagent in
// a terminal), and the call waits for the person typing. Qt's generated proxies cannot set that
// flag (Qt 6.4), so the calls are made as messages here.
class GuardClient {
  public:
    struct Answer {
        QVariantList values;  // the reply's arguments
        QDBusError error;     // valid when the call failed

        // Empty for a reply; for an error, what `said` makes of it (view::serviceErrorText).
        QString failure(QString (*said)(const QString& name, const QString& detail)) const {
            return error.isValid() ? said(error.name(), error.message()) : QString();
        }
    };

    GuardClient(QDBusConnection bus, bool interactive);

    // Whether the service owns its name on the bus.
    bool running() const;
    // Every property at once, waited for; nothing, with `error` set, when they cannot be read.
    QVariantMap properties(QDBusError* error) const;

    QDBusPendingCall hangUpAll() { return call(QStringLiteral("HangUpAll")); }
    QDBusPendingCall setSchedules(bool disconnectEnabled, const QString& disconnectTime,
                                  bool shutdownEnabled, const QString& shutdownTime) {
        return call(QStringLiteral("SetSchedules"),
                    {disconnectEnabled, disconnectTime, shutdownEnabled, shutdownTime});
    }
    QDBusPendingCall authorize(const QString& name) {
        return call(QStringLiteral("Authorize"), {name});
    }
    QDBusPendingCall reload() { return call(QStringLiteral("Reload")); }
    QDBusPendingCall snapshot() { return call(QStringLiteral("Snapshot")); }

    // The answer to `pending`, waited for.
    static Answer answerOf(QDBusPendingCall pending);
    // `done` gets the answer to `pending` once it comes, unless `context` is gone by then.
    static void whenAnswered(const QDBusPendingCall& pending, QObject* context,
                             std::function<void(const Answer&)> done);

  private:
    QDBusPendingCall call(const QString& method, const QVariantList& arguments = {});

    QDBusConnection bus_;
    bool interactive_;
};

}  // namespace bus
