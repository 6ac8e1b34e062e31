// SPDX-License-Identifier: MIT
#include "platform/ppp_stand_in_system.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

PppStandInSystem::PppStandInSystem() {
    for (const QString& folder : {peers(), pppFolder(), home(), proc(), netClass(), run()})
        QDir().mkpath(folder);
    setMountTable("1 0 8:1 / / rw,relatime - ext4 /dev/root rw\n");
}

platform::linux_backend::PppPlaces PppStandInSystem::places() const {
    return {
        .peers = peers().toStdString(),
        .proc = proc().toStdString(),
        .mountTable = mountTable().toStdString(),
        .netClass = netClass().toStdString(),
        .run = run().toStdString(),
        .pppFolder = pppFolder().toStdString(),
        .homeOf = [home = home().toStdString()](uid_t) -> std::optional<std::filesystem::path> {
            return home;
        },
    };
}

void PppStandInSystem::addPeer(const QString& name) {
    write(peers() + QLatin1Char('/') + name, "/dev/ttyS0 38400\n");
}

std::unique_ptr<support::StandInProcess> PppStandInSystem::startPppd(const QStringList& arguments) {
    return start(QStringLiteral(STAND_IN_PPPD), QStringList{"/usr/sbin/pppd"} + arguments);
}

std::unique_ptr<support::StandInProcess> PppStandInSystem::start(
    const QString& program, const QStringList& arguments, std::optional<uid_t> shownUid,
    support::ProgramShown programShown) {
    auto process = std::make_unique<support::StandInProcess>(program, arguments);
    // Comes after the start because the entry is filed under the pid of the running process.
    support::exposeProcess(proc(), process->pid(), shownUid, programShown);
    return process;
}

// Calling this again for the same name overwrites the three files, which is how a test takes a
// link down or renumbers it.
void PppStandInSystem::addLink(const QString& name, int type, unsigned int flags, int index) {
    const QString link = netClass() + QLatin1Char('/') + name;
    QDir().mkpath(link);
    write(link + QStringLiteral("/type"), QByteArray::number(type) + '\n');
    // Flags are written in hexadecimal: up, running, point-to-point and no-ARP give 0xd1.
    write(link + QStringLiteral("/flags"), "0x" + QByteArray::number(flags, 16) + '\n');
    write(link + QStringLiteral("/ifindex"), QByteArray::number(index) + '\n');
}

void PppStandInSystem::writeFile(const QString& name, const QByteArray& content) {
    write(path(name), content);
}

void PppStandInSystem::writePidFile(const QString& linkName, pid_t pid) {
    write(run() + QLatin1Char('/') + linkName + QStringLiteral(".pid"),
          QByteArray::number(pid) + '\n');
}

void PppStandInSystem::setMountTable(const QByteArray& lines) {
    write(mountTable(), lines);
}

int PppStandInSystem::runAsOrdinaryUser(const std::function<int()>& body) {
    // QTemporaryDir makes its folder for the owner alone, so nobody could not enter it otherwise.
    if (::chmod(QFile::encodeName(folder_.path()).constData(), 0755) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // The user id goes last, since without root the groups could no longer be changed.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0)) {
            ::_exit(255);
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    // 255 is reserved for a failed switch, so a body must not answer it.
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

gid_t PppStandInSystem::ordinaryGroup() {
    return ::geteuid() == 0 ? kNobody : ::getegid();
}

void PppStandInSystem::write(const QString& path, const QByteArray& content) {
    QFile file(path);
    // A failed assertion leaves only this function; the caller carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) QTest::qWait(5);
    return done();
}
