// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/ppp_remote_access.h"
#include "support/stand_in_process.h"

// The places the pppd backend looks at, all of them temporary, so that nothing of the machine
// shows through: a peers folder, pppd's folder of options files, a home folder that stands for
// every user's, a process folder that shows only the processes a test exposes,
// a mount table, a network class folder that shows only the links a test makes, and a run folder
// for pid files.
class PppStandInSystem {
  public:
    PppStandInSystem();

    platform::linux_backend::PppPlaces places() const;
    QString peers() const { return path(QStringLiteral("peers")); }
    QString pppFolder() const { return path(QStringLiteral("ppp")); }
    QString home() const { return path(QStringLiteral("home")); }
    QString proc() const { return path(QStringLiteral("proc")); }
    QString mountTable() const { return path(QStringLiteral("mountinfo")); }
    QString netClass() const { return path(QStringLiteral("net")); }
    QString run() const { return path(QStringLiteral("run")); }
    QString path(const QString& name) const { return folder_.filePath(name); }

    void addPeer(const QString& name);
    // Writes a file here, replacing it in place; `name` is relative to the temporary folder.
    void writeFile(const QString& name, const QByteArray& content);
    // A stand-in pppd started as `/usr/sbin/pppd ARGUMENTS` and shown running as root.
    std::unique_ptr<support::StandInProcess> startPppd(const QStringList& arguments);
    // Any program with that argument vector, shown with that effective user id and, if told,
    // the program it runs (see support::exposeProcess).
    std::unique_ptr<support::StandInProcess> start(
        const QString& program, const QStringList& arguments, std::optional<uid_t> shownUid = 0,
        support::ProgramShown programShown = support::ProgramShown::No);
    // A network link as the kernel's network class folder shows it.
    void addLink(const QString& name, int type, unsigned int flags, int index);
    void writePidFile(const QString& linkName, pid_t pid);
    // The mount table: by default one file system, holding every folder here, with no hidepid.
    void setMountTable(const QByteArray& lines);

    // Runs `body` in a child process as an ordinary user, who may read every place here:
    // nobody when the test runs as root, the test's own user otherwise. Answers what the body
    // answered, or -1 when the child could not become that user or did not end by itself.
    int runAsOrdinaryUser(const std::function<int()>& body);
    // That user's group.
    static gid_t ordinaryGroup();

  private:
    static constexpr uid_t kNobody = 65534;

    static void write(const QString& path, const QByteArray& content);

    QTemporaryDir folder_;
};

// Lets events run until `done`, for at most five seconds; whether it is done.
bool waitUntil(const std::function<bool()>& done);
