// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace ctl {

// dialsentryctl's side of the service's bus interface. The methods may ask polkit to
// authenticate the user: with `interactive`, each call carries the bus's flag that allows
// interactive authorization, so that polkit asks through the agent the user runs (pkttyagent in
// a terminal), and the call waits for the person typing. Qt's generated proxies cannot set that
// flag (Qt 6.4), so the calls are made as messages here.
class ServiceClient {
  public:
    struct Answer {
        QVariantList values;  // the reply's arguments
        QDBusError error;     // valid when the call failed
    };

    ServiceClient(QDBusConnection bus, bool interactive);

    // Whether the service owns its name on the bus.
    bool running() const;
    // Every property at once; nothing, with `error` set, when they cannot be read.
    QVariantMap properties(QDBusError* error) const;

    Answer hangUpAll();
    Answer setSchedules(bool disconnectEnabled, const QString& disconnectTime, bool shutdownEnabled,
                        const QString& shutdownTime);
    Answer reload();
    Answer snapshot();
    Answer authorize(const QString& name);

  private:
    Answer call(const QString& method, const QVariantList& arguments = {});

    QDBusConnection bus_;
    bool interactive_;
};

}  // namespace ctl
