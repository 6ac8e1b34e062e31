// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>

#include "polkit_authority.h"
#include "record/event_log.h"

namespace service {

// Every method call that changes something goes through here: who made it is asked of the bus
// (its user and process, from the bus daemon, never from what the caller says) and its unit of
// /proc, polkit is asked for the action, the call is done only when granted, and the record gets
// one entry, granted or refused, with what it changed. The answer goes out later, on the
// program's thread; a refusal is it.quorvel.Dialsentry1.Error.NotAuthorized, or
// .AuthorizationUnavailable when polkit does not answer, with an English message.
class CallGate final : public QObject {
    Q_OBJECT
  public:
    // The reply to send, and what the call changed, in the record's words.
    struct Done {
        QDBusMessage reply;
        QString change;
    };
    using Act = std::function<Done(const QDBusMessage& call)>;

    CallGate(QDBusConnection bus, PolkitAuthority& polkit, record::EventLog& log,
             QString procRoot = QStringLiteral("/proc"), QObject* parent = nullptr);

    // `asked` says what the call asks for, for the record of a refusal.
    void run(const QDBusMessage& call, const QString& action, const QString& asked, Act act);

  private:
    void judged(const QDBusMessage& call, const QString& action, const Act& act,
                record::MethodCall made);
    void refuse(const QDBusMessage& call, record::MethodCall made, PolkitAuthority::Verdict verdict,
                const QString& action, const QString& detail);

    QDBusConnection bus_;
    PolkitAuthority& polkit_;
    record::EventLog& log_;
    QString procRoot_;
};

}  // namespace service
