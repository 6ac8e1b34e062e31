// SPDX-License-Identifier: MIT
// dialsentryctl: the administrator's command line for dialsentryd, over its bus interface.
// Exit status: 0 done, 1 refused or failed, 2 a mistake on the command line, 3 the service is not
// running.

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bus/guard_client.h"
#include "ctl_arguments.h"
#include "ctl_printout.h"
#include "history/history_printout.h"
#include "history/journal_history.h"
#include "platform/linux/bus_types.h"
#include "text/command_line.h"
#include "text/language.h"
#include "text/service_error_text.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kNotRunning = 3;

// Writes the whole text, or says on stderr why it could not.
int finish(int status, const QString& text, std::FILE* stream = stdout) {
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size()) &&
        std::fflush(stream) == 0)
        return status;
    const int error = errno;
    if (stream == stdout) {
        std::fprintf(stderr, "%s",
                     qPrintable(QCoreApplication::translate(
                                    "ctl", "dialsentryctl: errore di scrittura: %1\n")
                                    .arg(QString::fromLocal8Bit(std::strerror(error)))));
    }
    return status == kDone ? kFailed : status;
}

int failed(int status, const QString& why) {
    return finish(status, QStringLiteral("dialsentryctl: %1\n").arg(why), stderr);
}

// A service that went away meanwhile is "not running", whatever it was asked.
int failedWith(const QDBusError& error,
               QString (*said)(const QString&, const QString&) = view::serviceErrorText) {
    const bool gone = error.name() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                      error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    return failed(gone ? kNotRunning : kFailed, said(error.name(), error.message()));
}

int refusedOr(const bus::GuardClient::Answer& answer, const QString& done) {
    if (answer.error.isValid()) return failedWith(answer.error);
    return finish(kDone, done);
}

int printHistory(const ctl::CtlArguments& arguments) {
    const history::JournalHistory::Result read =
        history::JournalHistory::system().last(arguments.historyCount);
    if (read.outcome != history::JournalHistory::Outcome::Read)
        return failed(kFailed, read.problem);
    if (arguments.json) return finish(kDone, QString::fromUtf8(ctl::historyJson(read.entries)));
    if (read.entries.empty()) {
        return finish(kDone, QCoreApplication::translate(
                                 "history", "Nessun evento di Dialsentry nel registro.\n"));
    }
    return finish(kDone, history::historyTable(read.entries));
}

int reading(bus::GuardClient& service, const ctl::CtlArguments& arguments) {
    QDBusError error;
    const QVariantMap properties = service.properties(&error);
    if (error.isValid()) return failedWith(error);
    if (arguments.command == ctl::CtlArguments::Command::Status) {
        return finish(kDone, arguments.json ? QString::fromUtf8(ctl::statusJson(properties))
                                            : ctl::statusText(properties));
    }
    return finish(kDone, arguments.json ? QString::fromUtf8(ctl::listJson(properties))
                                        : ctl::listText(properties));
}

// One schedule changed, the other sent as the service has it.
int schedule(bus::GuardClient& service, const ctl::CtlArguments& arguments) {
    QDBusError error;
    const QVariantMap now = service.properties(&error);
    if (error.isValid()) return failedWith(error);
    bool disconnect = now.value(QStringLiteral("DisconnectEnabled")).toBool();
    QString disconnectTime = now.value(QStringLiteral("DisconnectTime")).toString();
    bool shutdown = now.value(QStringLiteral("ShutdownEnabled")).toBool();
    QString shutdownTime = now.value(QStringLiteral("ShutdownTime")).toString();
    const bool hangUp = arguments.which == ctl::CtlArguments::Which::HangUp;
    (hangUp ? disconnect : shutdown) = arguments.time.has_value();
    if (arguments.time) (hangUp ? disconnectTime : shutdownTime) = *arguments.time;
    const QString done =
        arguments.time
            ? (hangUp ? QCoreApplication::translate("ctl", "Chiusura programmata alle %1.\n")
                      : QCoreApplication::translate("ctl", "Spegnimento programmato alle %1.\n"))
                  .arg(*arguments.time)
            : (hangUp ? QCoreApplication::translate("ctl", "Chiusura programmata spenta.\n")
                      : QCoreApplication::translate("ctl", "Spegnimento programmato spento.\n"));
    return refusedOr(bus::GuardClient::answerOf(
                         service.setSchedules(disconnect, disconnectTime, shutdown, shutdownTime)),
                     done);
}

int acting(bus::GuardClient& service, const ctl::CtlArguments& arguments) {
    using Command = ctl::CtlArguments::Command;
    switch (arguments.command) {
        case Command::Act: {
            const ctl::CtlAction& action = *arguments.action;
            const bus::GuardClient::Answer answer =
                bus::GuardClient::answerOf(action.ask(service, arguments.name));
            if (answer.error.isValid()) return failedWith(answer.error, action.said);
            return finish(kDone, action.done(answer, arguments.name));
        }
        case Command::Schedule:
            return schedule(service, arguments);
        default:
            return reading(service, arguments);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dialsentryctl"));
    desktop::Language language(desktop::Language::userPreferences());
    language.install();

    const ctl::CtlArguments arguments =
        ctl::CtlArguments::read(desktop::CommandLine::argumentsOf(argc, argv));
    if (!arguments.mistake.isEmpty()) {
        return finish(
            kUsage, QStringLiteral("dialsentryctl: %1\n").arg(arguments.mistake) + ctl::ctlUsage(),
            stderr);
    }
    if (arguments.command == ctl::CtlArguments::Command::Help)
        return finish(kDone, ctl::ctlUsage());
    if (arguments.command == ctl::CtlArguments::Command::Version)
        return finish(kDone, QStringLiteral("dialsentryctl " DIALSENTRY_VERSION "\n"));
    if (arguments.command == ctl::CtlArguments::Command::History) return printHistory(arguments);

    // Every type the service's answers hold is known, its signature made, before the bus runs.
    platform::linux_backend::BusTypes::prepare();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return failed(kNotRunning,
                      QCoreApplication::translate("ctl", "bus di sistema non raggiungibile: %1")
                          .arg(bus.lastError().message()));
    }
    bus::GuardClient service(bus, isatty(STDIN_FILENO) == 1);
    if (!service.running()) {
        return failed(kNotRunning,
                      view::serviceErrorText(
                          QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), {}));
    }
    return acting(service, arguments);
}
