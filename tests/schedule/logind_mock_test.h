// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include "support/private_system_bus.h"

// Tests against python3-dbusmock's logind template on a private bus that stands in for the
// system bus, started once for the test program; every test begins with an empty call log.
//
// The template's power-off methods pass over every inhibitor. Each test therefore starts with
// them replaced by a model of what logind (systemd 252) decides for a caller while "block"
// inhibitors of shutdown are held:
// - root passes over them, unless PowerOffWithFlags carries SD_LOGIND_ROOT_CHECK_INHIBITORS (1),
//   which makes the call fail with AccessDenied;
// - an ordinary user passes over them only with the polkit grant
//   org.freedesktop.login1.power-off-ignore-inhibit; without it a non-interactive call fails
//   with InteractiveAuthorizationRequired.
// The default caller is an ordinary user without that grant.
class LogindMockTest : public ::testing::Test {
  public:
    enum class Caller { Root, User, UserMayIgnoreInhibitors };

  protected:
    static inline const QString kLogind = QStringLiteral("org.freedesktop.login1");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
    static inline testsupport::PrivateSystemBus* bus = nullptr;

    static void SetUpTestSuite() {
        bus = new testsupport::PrivateSystemBus;
        QString error;
        if (!bus->start(&error) ||
            bus->startTemplate(QStringLiteral("logind"), {}, &error) != kLogind) {
            bus->stop();
            FAIL() << error.toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override {
        QString error;
        ASSERT_TRUE(bus->isSystemBus(&error)) << error.toStdString();
        ASSERT_TRUE(bus->clearCalls(kLogind, kPath));
        ASSERT_NO_FATAL_FAILURE(modelLogind(Caller::User));
        ASSERT_EQ(inhibitorCount(), 0) << "an inhibitor outlived its test";
    }

    // Replaces PowerOff(b) and PowerOffWithFlags(t) with logind's decision for this caller.
    static void modelLogind(Caller caller) {
        const QString decision = QStringLiteral(R"(
caller = '%1'
if flags & ~1:
    raise dbus.exceptions.DBusException('Invalid flags parameter',
                                        name='org.freedesktop.DBus.Error.InvalidArgs')
blocking = [i for i in globals().get('inhibitors', [])
            if i[3] == 'block' and 'shutdown' in i[0].split(':')]
if blocking and caller == 'root' and flags & 1:
    raise dbus.exceptions.DBusException('Access denied to root due to active block inhibitor',
                                        name='org.freedesktop.DBus.Error.AccessDenied')
if blocking and caller == 'user':
    raise dbus.exceptions.DBusException('Interactive authentication required.',
                                        name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')
)")
                                     .arg(caller == Caller::Root   ? QStringLiteral("root")
                                          : caller == Caller::User ? QStringLiteral("user")
                                                                   : QStringLiteral("granted"));
        replacePowerOff(QStringLiteral("flags = 0") + decision,
                        QStringLiteral("flags = args[0]") + decision);
    }

    // Replaces the two methods with the given Python code (run by the mock; it may raise).
    static void replacePowerOff(const QString& powerOff, const QString& powerOffWithFlags) {
        ASSERT_TRUE(bus->addMethod(kLogind, kPath, kManager, QStringLiteral("PowerOff"),
                                   QStringLiteral("b"), QString(), powerOff));
        ASSERT_TRUE(bus->addMethod(kLogind, kPath, kManager, QStringLiteral("PowerOffWithFlags"),
                                   QStringLiteral("t"), QString(), powerOffWithFlags));
    }

    // Every power-off request logind received, oldest first, as "PowerOff(false)" or
    // "PowerOffWithFlags(1)".
    static QStringList powerOffs() {
        const QDBusMessage reply = bus->mock(kLogind, kPath, QStringLiteral("GetCalls"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty()) return {QStringLiteral("GetCalls failed")};
        QStringList requests;
        const QDBusArgument calls = reply.arguments().first().value<QDBusArgument>();
        calls.beginArray();
        while (!calls.atEnd()) {
            qulonglong time = 0;
            QString method;
            QVariantList args;
            calls.beginStructure();
            calls >> time >> method >> args;
            calls.endStructure();
            if (!method.startsWith(QLatin1String("PowerOff"))) continue;
            QStringList shown;
            for (const QVariant& arg : args) shown << arg.toString();
            requests << method + QLatin1Char('(') + shown.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        calls.endArray();
        return requests;
    }

    // An inhibitor taken by another program, held until destroyed.
    class Inhibitor {
      public:
        Inhibitor(const QString& what, const QString& mode) {
            const QDBusMessage reply =
                bus->call(kLogind, kPath, kManager, QStringLiteral("Inhibit"),
                          {what, QStringLiteral("Stand-in"), QStringLiteral("busy"), mode});
            pipe_ = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
        }
        // Dropping the pipe ends the inhibitor; logind's list shows it a moment later.
        ~Inhibitor() {
            const int before = inhibitorCount();
            pipe_ = QDBusUnixFileDescriptor();
            for (int i = 0; i < 200 && inhibitorCount() >= before; ++i) QThread::msleep(10);
        }
        Inhibitor(const Inhibitor&) = delete;
        Inhibitor& operator=(const Inhibitor&) = delete;

        bool held() const { return pipe_.isValid(); }

      private:
        QDBusUnixFileDescriptor pipe_;
    };

    // The inhibitors logind lists, -1 when it cannot say.
    static int inhibitorCount() {
        const QDBusMessage reply =
            bus->call(kLogind, kPath, kManager, QStringLiteral("ListInhibitors"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
        int count = 0;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            list.beginStructure();
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            ++count;
        }
        list.endArray();
        return count;
    }
};
