// SPDX-License-Identifier: MIT
#include "support/journal_stand_in.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

// Gives the process a mount namespace of its own with an empty tmpfs on /run, then binds a
// datagram socket there and reads what is sent to it into entries. isolate() has to run before
// start(), because start() unlinks whatever lies at the socket path and puts its own socket there.
// The objects keep one piece of state, socket_, where -1 means closed. take() empties the socket's
// queue and hands each datagram to parse(), whose entries are then searched by field name.
bool fail(QString* error, const QString& message) {
    if (error != nullptr) {
        *error = message + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    return false;
}

bool writeFile(const char* path, const QByteArray& text) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// An ordinary user may not make a mount namespace, but may make a user namespace in which it is
// root, and a mount namespace inside that.
bool enterUserNamespace(QString* error) {
    // Read before unshare(): inside the new user namespace the ids are unmapped, and getuid()
    // would give the overflow id instead of the real one.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // With both flags in one call the kernel makes the user namespace first, so the mount
    // namespace belongs to it and the process has the right to mount there.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return fail(error, QStringLiteral("unshare(CLONE_NEWUSER | CLONE_NEWNS)"));
    }
    // The order matters: without privileges the kernel refuses gid_map until setgroups is denied.
    // For uid 1000 the map reads "0 1000 1": id 0 inside is id 1000 outside, for a range of one
    // id.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
        return fail(error, QStringLiteral("mapping the user namespace"));
    }
    return true;
}

}  // namespace

bool JournalStandIn::isolate(QString* error) {
    if (::unshare(CLONE_NEWNS) != 0) {
        // Only a lack of privilege leads to the user namespace; any other error would not be cured
        // by it.
        if (errno != EPERM) return fail(error, QStringLiteral("unshare(CLONE_NEWNS)"));
        if (!enterUserNamespace(error)) return false;
    }
    // Nothing mounted from here on may show outside the namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return fail(error, QStringLiteral("making / private"));
    }
    if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        return fail(error, QStringLiteral("mounting a tmpfs on /run"));
    }
    return true;
}

JournalStandIn::~JournalStandIn() {
    stop();
}

bool JournalStandIn::start(QString* error) {
    if (socket_ >= 0) return true;
    // The tmpfs starts empty, so the folder has to be made. A socket file left by die() has to go
    // as well, or bind() fails with EADDRINUSE.
    QDir().mkpath(QStringLiteral("/run/systemd/journal"));
    ::unlink(kSocketPath);
    // Non-blocking, so that the loop in take() ends when the queue is empty. Close-on-exec, so
    // that no program started by the test keeps the socket open after die().
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the array, which was zeroed above, so the path stays null-terminated.
    std::strncpy(address.sun_path, kSocketPath, sizeof address.sun_path - 1);
    if (socket_ < 0 ||
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        stop();
        return fail(error, QStringLiteral("binding %1").arg(QLatin1String(kSocketPath)));
    }
    return true;
}

// With the file left behind, a sender gets ECONNREFUSED; after stop() it gets ENOENT. Datagrams
// not yet taken are lost.
void JournalStandIn::die() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

void JournalStandIn::stop() {
    die();
    ::unlink(kSocketPath);
}

QList<JournalStandIn::Entry> JournalStandIn::take() {
    QList<Entry> entries;
    QByteArray datagram(1 << 20, Qt::Uninitialized);
    ssize_t size = 0;
    // An empty datagram gives size 0 and becomes an entry without fields; only -1 ends the loop.
    while (socket_ >= 0 && (size = ::recv(socket_, datagram.data(), datagram.size(), 0)) >= 0) {
        entries.append(parse(datagram.left(size)));
    }
    return entries;
}

JournalStandIn::Entry JournalStandIn::parse(const QByteArray& datagram) {
    Entry entry;
    qsizetype at = 0;
    while (at < datagram.size()) {
        const qsizetype lineEnd = datagram.indexOf('\n', at);
        const qsizetype equals = datagram.indexOf('=', at);
        if (lineEnd < 0) break;
        // An equals sign past the line's end belongs to later bytes, so the line is then a bare
        // name. "A=b=c\n" splits at the first sign, into "A" and "b=c".
        if (equals >= 0 && equals < lineEnd) {
            entry.fields.append(
                {datagram.mid(at, equals - at), datagram.mid(equals + 1, lineEnd - equals - 1)});
            at = lineEnd + 1;
        } else {
            const QByteArray name = datagram.mid(at, lineEnd - at);
            const auto size = static_cast<qsizetype>(
                qFromLittleEndian<quint64>(datagram.constData() + lineEnd + 1));
            // The length takes the 8 bytes after the line break, so the value starts at lineEnd +
            // 9. For "MSG\n", length 3, "a\nb", "\n": lineEnd is 3, the value starts at 12, and
            // the next field would start at 12 + 3 + 1 = 16, the datagram's end.
            entry.fields.append({name, datagram.mid(lineEnd + 9, size)});
            at = lineEnd + 9 + size + 1;
        }
    }
    return entry;
}

// A field sent with an empty value looks the same here as a missing one; values() tells them
// apart.
QByteArray JournalStandIn::Entry::value(const QByteArray& name) const {
    const QList<QByteArray> all = values(name);
    return all.isEmpty() ? QByteArray() : all.first();
}

QList<QByteArray> JournalStandIn::Entry::values(const QByteArray& name) const {
    QList<QByteArray> all;
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name) all.append(value);
    }
    return all;
}

QList<std::pair<QByteArray, QByteArray>> JournalStandIn::Entry::fieldsStartingWith(
    const QByteArray& prefix) const {
    QList<std::pair<QByteArray, QByteArray>> selected;
    for (const auto& field : fields) {
        if (field.first.startsWith(prefix)) selected.append(field);
    }
    return selected;
}

}  // namespace testsupport
