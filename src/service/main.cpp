// SPDX-License-Identifier: MIT
// dialsentryd: the connection guard for the whole machine, run by systemd as root.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <chrono>
#include <cstdio>

#include "bus/guard_codec.h"
#include "guard/watch.h"
#include "guard_service.h"
#include "identities_file.h"
#include "platform/forms_runtime.h"
#include "platform/linux/bus_types.h"
#include "platform/linux/logind_power.h"
#include "platform/linux/remote_access_choice.h"
#include "platform/linux/termination_signals.h"
#include "polkit_authority.h"
#include "record/event_log.h"
#include "schedules_file.h"
#include "service_administration.h"
#include "service_paths.h"
#include "systemd_notifier.h"

namespace {

// Wires the guard to the system bus and runs it until a signal ends it. main builds the log, the
// bus connection, the remote access backend and the watch, then the schedules file, polkit and the
// bus face that ties them together. The watch's signals are connected before it starts, the face
// is published before the first check, and systemd hears of readiness last. From then on the event
// loop carries status changes to systemd and snapshots to the log.
constexpr char kUsage[] =
    "Uso: dialsentryd\n"
    "Sorveglia le connessioni di Accesso Remoto di tutto il computer, come servizio di sistema\n"
    "(systemctl enable --now dialsentry). Non accetta opzioni; vedere dialsentryd(8).\n";

// The guard's runtime in a service: no window and no events to let run in the middle of a
// check, the state folder for the snapshot.
platform::FormsRuntime serviceRuntime(const QString& stateFolder) {
    // The folder is captured by value, so the callbacks stay valid after the caller's string is
    // gone.
    return {
        .doEvents = [] {},
        .msgBox = [](const QString&) {},
        .notice = [](const QString&) {},
        .appPath = [stateFolder] { return stateFolder; },
        .userDataPath = [stateFolder] { return stateFolder; },
        .endProgram = [] { QCoreApplication::exit(0); },
        .now = [] { return QDateTime::currentDateTime(); },
    };
}

// A test build's hook: the interval of the checks made once every interval, in milliseconds
// (DIALSENTRY_TEST_CHECK_INTERVAL_MS), so that a test can tell a check on change from one of them.
void applyTestHooks(guard::Watch& watch) {
#ifdef DIALSENTRY_TEST_HOOKS
    bool valid = false;
    const int interval = qEnvironmentVariableIntValue("DIALSENTRY_TEST_CHECK_INTERVAL_MS", &valid);
    if (valid && interval > 0) watch.setCheckInterval(std::chrono::milliseconds(interval));
#else
    static_cast<void>(watch);
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1) {
        const bool help = QByteArray(argv[1]) == "--help" || QByteArray(argv[1]) == "-h";
        const bool version = QByteArray(argv[1]) == "--version";
        const int status = argc == 2 && (help || version) ? 0 : 2;
        const QByteArray text =
            version ? QByteArray("dialsentryd " DIALSENTRY_VERSION "\n") : QByteArray(kUsage);
        std::FILE* out = status == 0 ? stdout : stderr;
        const bool written = std::fputs(text.constData(), out) >= 0 && std::fflush(out) == 0;
        return written ? status : 1;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dialsentryd"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DIALSENTRY_VERSION));
    record::EventLog log(record::journalOrStderr("dialsentryd"));
    desktop::TerminationSignals caught;

    platform::linux_backend::BusTypes::prepare();
    service::PolkitAuthority::prepareBusTypes();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "dialsentryd: bus di sistema non raggiungibile: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    const service::ServicePaths paths = service::ServicePaths::fromEnvironment();
    const std::unique_ptr<platform::RemoteAccess> ras =
        platform::linux_backend::chooseRemoteAccess(bus);
    const QString backend = ras->description().name;
    platform::linux_backend::LogindPower power(bus);
    guard::Watch watch(*ras, power, serviceRuntime(paths.state),
                       service::ServiceAdministration::listInForce(paths));
    service::SchedulesFile schedules(paths.schedules());
    service::IdentitiesFile identities(paths.identities());
    service::PolkitAuthority polkit(bus);
    service::GuardService face(watch, backend, log, schedules, identities, polkit, bus,
                               [] { return QDateTime::currentDateTime(); });
    service::ServiceAdministration administration(watch, paths, log, [&face] {
        face.applyKeptSchedules();
        face.applyKeptIdentities();
    });
    face.administerWith(&administration);
    service::SystemdNotifier systemd;

    QString error;
    if (!face.publish(&error)) {
        std::fprintf(stderr, "dialsentryd: %s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&caught, &desktop::TerminationSignals::received, &app, [&](int signal) {
        if (signal == SIGHUP) {
            administration.reload(true);
            return;
        }
        systemd.stopping();
        watch.tellHangUpsUnderWay();
        log.ended(record::EndCause::Signal, desktop::TerminationSignals::name(signal));
        QCoreApplication::quit();
    });

    applyTestHooks(watch);
    face.applyKeptSchedules();
    watch.start(guard::Watch::CheckMode::OnChange);
    face.applyKeptIdentities();
    log.started(backend, watch.authorizedFilePath(), int(watch.authorizedNames().size()),
                bus::checkModeKey(watch.checkMode()));
    watch.tmrConn_Timer();  // a service guards from its first moment
    systemd.ready();
    return QCoreApplication::exec();
}
