// SPDX-License-Identifier: MIT
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace desktop {

// One running instance per user session: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, the user's own, mode 0700), and beside it a local socket on which the
// running instance hears later starts. A local socket needs no session bus, which a desktop may
// not have.
class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    enum class Claim {
        Taken,          // this is the one instance; a lock left by an instance that died is taken
        HeldByAnother,  // another instance runs
        Unavailable,    // the lock cannot be made (no runtime folder, no room, no permission)
    };

    // The user's runtime folder; empty when there is none.
    static QString runtimeFolder();

    explicit SingleInstance(const QString& folder = runtimeFolder(), QObject* parent = nullptr);

    Claim claim();
    // For the instance that took the lock: hear later starts from now on. False when the socket
    // cannot be made; errorText() then says why.
    bool listen();
    // For a later start: asks the running instance to show its window, waiting a few seconds for
    // an instance that is still starting. False when it cannot be reached; errorText() says why.
    bool askToShow();

    // Why the last step failed, in Italian, for the user.
    QString errorText() const { return errorText_; }

  signals:
    // A later start asked for the window.
    void showRequested();

  private:
    void readRequest(QLocalSocket* connection);

    QString folder_;
    QLockFile lock_;
    QLocalServer server_;
    QString errorText_;
};

}  // namespace desktop
