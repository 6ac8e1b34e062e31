// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include "desktop/request_listener.h"
#include "desktop/runtime_folder.h"

namespace desktop {

// One running instance per user session: a lock file in the user's runtime folder, and beside it
// a local socket on which the running instance hears later starts and answers them. A local
// socket needs no session bus, which a desktop may not have.
//
// The program ends at once, without destructors, so release() is its part of every end: the lock
// and the socket go with the run. A lock that an instance left all the same (it was killed) is
// taken over once its process is gone, and also when it names this very process: in a fresh
// process namespace (a container, a sandbox, early boot) every start gets the same process id,
// and the lock left by the last one would otherwise look held for ever.
class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    enum class Claim {
        Taken,          // this is the one instance; a lock left by an instance that died is taken
        HeldByAnother,  // another instance runs
        Unavailable,    // no runtime folder fit for the lock, or the lock cannot be made there
    };

    explicit SingleInstance(const RuntimeFolder& folder, QObject* parent = nullptr);

    Claim claim();
    // For the instance that took the lock: hear later starts from now on. False when the socket
    // cannot be made; errorText() then says why.
    bool listen();
    // Lets go of the socket and the lock, so that the next start finds neither.
    void release();

    // For a later start: asks the running instance to show its window, waiting a few seconds for
    // an instance that is still starting. False when it does not answer; errorText() says why.
    bool askToShow();
    // For a later start: whether the running instance answers, asking nothing of it.
    bool runningAnswers();

    // Why the last step failed, in Italian, for the user.
    QString errorText() const { return errorText_; }

  signals:
    // A later start asked for the window.
    void showRequested();

  private:
    QString pathOf(const char* name) const;
    bool lockNamesThisProcess() const;
    bool ask(const QByteArray& request);
    QByteArray answer(const QByteArray& request);

    RuntimeFolder folder_;
    QLockFile lock_;
    RequestListener listener_;
    QString errorText_;
};

}  // namespace desktop
