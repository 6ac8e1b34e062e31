// SPDX-License-Identifier: MIT
// The program itself at the edges of its start and its end. Each start runs from a folder of its
// own, with a runtime folder, a home and a temporary folder of its own, on the offscreen platform
// (a window needs no display there), and with private buses only: a system bus carrying a mock
// NetworkManager, so that the guard watches the mock and nothing real, and a session bus. Each
// runs away from the machine's journal (support/without_journal.sh), so its records come on
// stderr.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/nm_dbus_names.h"
#include "platform/network_manager_mock.h"
#include "platform/network_manager_mock_names.h"
#include "support/private_system_bus.h"
#include "support/stallable_bus.h"

namespace {

using testsupport::PrivateSystemBus;
using testsupport::StallableBus;

constexpr int kWaitMs = 10000;
const QByteArray kStarted = "<6>Dialsentry avviato: Accesso Remoto con NetworkManager";
const QByteArray kHungUp = "<4>«Intrusa» non autorizzata. CONNESSIONE INTERROTTA!";

// One start of the program, its output gathered as it comes.
class ProgramRun {
  public:
    ProgramRun(const QStringList& command, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(command.first(), command.mid(1));
        process_.waitForStarted(5000);
    }
    ~ProgramRun() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished(5000);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Whether stderr holds `text` within `ms`.
    bool said(const QByteArray& text, int ms = kWaitMs) {
        return QTest::qWaitFor([&] { return err().contains(text); }, ms);
    }
    // Ends with `signal` (or lets it end, with 0) and waits; the exit status, -1 for a crash or no
    // end.
    int end(int signal = 0, int ms = kWaitMs) {
        if (signal != 0) ::kill(pid_t(process_.processId()), signal);
        if (!process_.waitForFinished(ms) || process_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process_.exitCode();
    }
    const QByteArray& err() {
        err_ += process_.readAllStandardError();
        return err_;
    }
    QProcess& process() { return process_; }

  private:
    QProcess process_;
    QByteArray err_;
};

// The system bus of every start, with its mock NetworkManager, for the whole test program.
PrivateSystemBus* systemBus = nullptr;

class SystemBusWithNetworkManager : public ::testing::Environment {
  public:
    void SetUp() override {
        systemBus = new PrivateSystemBus;
        QString error;
        ASSERT_TRUE(systemBus->start(&error)) << error.toStdString();
        ASSERT_FALSE(systemBus->startTemplate(nm_mock::kTemplate, {}, &error).isEmpty())
            << error.toStdString();
    }
    void TearDown() override {
        delete systemBus;
        systemBus = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const systemBusEnvironment =
    ::testing::AddGlobalTestEnvironment(new SystemBusWithNetworkManager);

class ProgramStart : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFile::exists(QStringLiteral("/usr/bin/unshare"))) GTEST_SKIP() << "no unshare";
        ASSERT_TRUE(systemBus != nullptr && systemBus->isRunning());
        for (const char* name : {"app", "home", "runtime", "tmp"}) {
            ASSERT_TRUE(QDir(folder.path()).mkpath(QLatin1String(name)));
        }
        ASSERT_TRUE(QFile::setPermissions(runtime(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DIALSENTRY_EXECUTABLE), program()));
        // One mock for the whole test program: each test starts from an empty one.
        ASSERT_EQ(
            systemBus
                ->mock(platform::linux_backend::nm::kService, nm_mock::kResetPath, nm_mock::kReset)
                .type(),
            QDBusMessage::ReplyMessage);
    }

    QString program() const { return folder.filePath(QStringLiteral("app/dialsentry")); }
    QString runtime() const { return folder.filePath(QStringLiteral("runtime")); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("TMPDIR"), folder.filePath(QStringLiteral("tmp")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus->address());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), systemBus->address());
        return environment;
    }

    // The program with `arguments`, behind `wrapper` (a command that runs the rest), away from
    // the journal.
    std::unique_ptr<ProgramRun> start(const QStringList& arguments,
                                      const QProcessEnvironment& environment,
                                      const QStringList& wrapper = {}) const {
        return std::make_unique<ProgramRun>(
            wrapper +
                QStringList{QStringLiteral("bash"), QStringLiteral(DIALSENTRY_WITHOUT_JOURNAL),
                            program()} +
                arguments,
            environment);
    }
    std::unique_ptr<ProgramRun> start(const QStringList& arguments = {}) const {
        return start(arguments, environment());
    }

    // The single instance's files anywhere in the test's folders: the runtime folder, and also
    // the temporary folder, where Qt falls back on a runtime folder of its own.
    QStringList instanceFiles() const {
        QStringList found;
        QDirIterator files(folder.path(), {QStringLiteral("dialsentry.*")},
                           QDir::AllEntries | QDir::System | QDir::Hidden | QDir::CaseSensitive,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) found << files.next();
        return found;
    }

    // An active connection whose name no profile has: the guard hangs it up at its first check.
    QString rogueConnection() {
        nm.addEthernetDevice();
        const QString active = nm.activate(nm.addProfile(QStringLiteral("Casa")));
        nm.setActiveProperty(active, QStringLiteral("Id"), QStringLiteral("Intrusa"));
        return active;
    }

    NetworkManagerMock nm{systemBus->connection()};
    QTemporaryDir folder;
};

struct UnfitFolder {
    std::string name;
    std::function<QString(const QString& base)> variable;  // empty for an unset XDG_RUNTIME_DIR
    QString problem;
};

std::vector<UnfitFolder> unfitFolders() {
    return {
        {"Unset", [](const QString&) { return QString(); },
         QStringLiteral("XDG_RUNTIME_DIR non è impostata")},
        {"OpenToOthers",
         [](const QString& base) {
             const QString shared = base + QStringLiteral("/shared");
             QDir().mkpath(shared);
             QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::WriteOther |
                                               QFile::ExeOther);
             return shared;
         },
         QStringLiteral("è aperta ad altri utenti (permessi 0707 invece di 0700)")},
        {"AFile",
         [](const QString& base) {
             QFile file(base + QStringLiteral("/file"));
             file.open(QIODevice::WriteOnly);
             return file.fileName();
         },
         QStringLiteral("non è una cartella")},
    };
}

class UnfitRuntimeFolder : public ProgramStart,
                           public ::testing::WithParamInterface<UnfitFolder> {};

// Qt would quietly take a folder of its own under /tmp; nothing of the single instance goes
// anywhere, the user is told, and the guard runs all the same.
TEST_P(UnfitRuntimeFolder, IsNamedOnStderrAndTheProgramRunsWithNoLockAnywhere) {
    QProcessEnvironment unfit = environment();
    const QString variable = GetParam().variable(folder.path());
    if (variable.isEmpty()) {
        unfit.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else {
        unfit.insert(QStringLiteral("XDG_RUNTIME_DIR"), variable);
    }

    const std::unique_ptr<ProgramRun> run = start({}, unfit);

    ASSERT_TRUE(run->said(kStarted)) << run->err().toStdString();
    const QString told = QString::fromUtf8(run->err());
    EXPECT_TRUE(told.startsWith(
        QStringLiteral("dialsentry: impossibile verificare se Dialsentry è già in esecuzione: ")))
        << run->err().toStdString();
    EXPECT_TRUE(told.contains(variable.isEmpty()
                                  ? GetParam().problem
                                  : QStringLiteral("«%1» ").arg(variable) + GetParam().problem))
        << run->err().toStdString();
    EXPECT_EQ(instanceFiles(), QStringList());
    EXPECT_EQ(run->end(SIGTERM), 0) << run->err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, UnfitRuntimeFolder, ::testing::ValuesIn(unfitFolders()),
                         [](const auto& test) { return test.param.name; });

// A display number no X server of this machine listens on.
QString freeDisplay() {
    QFile sockets(QStringLiteral("/proc/net/unix"));
    sockets.open(QIODevice::ReadOnly);
    const QByteArray listening = sockets.readAll();
    for (int number = 97;; ++number) {
        const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        if (!QFile::exists(path) && !listening.contains(path.toUtf8() + '\n')) {
            return QStringLiteral(":%1").arg(number);
        }
    }
}

struct NoDisplayCase {
    std::string name;
    QString platform;
    QString display;         // empty for an unset DISPLAY
    QString waylandDisplay;  // empty for an unset WAYLAND_DISPLAY
};

class NoDisplay : public ProgramStart, public ::testing::WithParamInterface<NoDisplayCase> {};

// Qt aborts (status 134) and advises reinstalling the application.
TEST_P(NoDisplay, EndsWithOurSentenceAndStatusOneLeavingNoLock) {
    QProcessEnvironment none = environment();
    none.insert(QStringLiteral("QT_QPA_PLATFORM"), GetParam().platform);
    none.remove(QStringLiteral("DISPLAY"));
    none.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QString looked = QStringLiteral("QT_QPA_PLATFORM=%1, ").arg(GetParam().platform);
    if (GetParam().display.isEmpty()) {
        looked += QStringLiteral("DISPLAY non impostata");
    } else {
        const QString display = GetParam().display == u"free" ? freeDisplay() : GetParam().display;
        none.insert(QStringLiteral("DISPLAY"), display);
        looked += QStringLiteral("DISPLAY=") + display;
    }
    if (!GetParam().waylandDisplay.isEmpty()) {
        none.insert(QStringLiteral("WAYLAND_DISPLAY"), GetParam().waylandDisplay);
        looked += QStringLiteral(", WAYLAND_DISPLAY=") + GetParam().waylandDisplay;
    }

    const std::unique_ptr<ProgramRun> run = start({}, none);

    EXPECT_EQ(run->end(), 1) << run->err().toStdString();
    EXPECT_EQ(QString::fromUtf8(run->err()),
              QStringLiteral("dialsentry: impossibile avviare Dialsentry: nessuno schermo "
                             "raggiungibile (%1)\n")
                  .arg(looked));
    EXPECT_EQ(instanceFiles(), QStringList());
}

// The sentence comes while the QApplication is being made, when none has the user's language
// installed: it is made beforehand, in that language.
TEST_F(ProgramStart, WithNoDisplayEndsWithOurSentenceInTheUsersLanguage) {
    QProcessEnvironment none = environment();
    none.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    none.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    none.remove(QStringLiteral("DISPLAY"));
    none.remove(QStringLiteral("WAYLAND_DISPLAY"));

    const std::unique_ptr<ProgramRun> run = start({}, none);

    EXPECT_EQ(run->end(), 1) << run->err().toStdString();
    EXPECT_EQ(QString::fromUtf8(run->err()),
              QStringLiteral("dialsentry: cannot start Dialsentry: no display can be reached "
                             "(QT_QPA_PLATFORM=xcb, DISPLAY not set)\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"XWithoutDisplay", QStringLiteral("xcb"), {}, {}},
        NoDisplayCase{"XDisplayNobodyServes", QStringLiteral("xcb"), QStringLiteral("free"), {}},
        NoDisplayCase{"WaylandWithoutCompositor",
                      QStringLiteral("wayland"),
                      {},
                      QStringLiteral("wayland-nobody")},
        NoDisplayCase{"NoSuchPlatform", QStringLiteral("nowhere"), {}, {}}),
    [](const auto& test) { return test.param.name; });

class EndingSignal : public ProgramStart, public ::testing::WithParamInterface<int> {};

// The program ends at once, without destructors: the lock once stayed behind.
TEST_P(EndingSignal, LeavesNeitherLockNorSocket) {
    const std::unique_ptr<ProgramRun> run = start();
    ASSERT_TRUE(run->said(kStarted)) << run->err().toStdString();
    ASSERT_EQ(instanceFiles().size(), 2) << instanceFiles().join(u' ').toStdString();

    EXPECT_EQ(run->end(GetParam()), 0) << run->err().toStdString();
    EXPECT_EQ(instanceFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST_F(ProgramStart, AHiddenStartBesideARunningOneSaysWhyItEnds) {
    const std::unique_ptr<ProgramRun> running = start();
    ASSERT_TRUE(running->said(kStarted)) << running->err().toStdString();

    const std::unique_ptr<ProgramRun> hidden = start({QStringLiteral("--minimized")});

    EXPECT_EQ(hidden->end(), 0) << hidden->err().toStdString();
    EXPECT_EQ(QString::fromUtf8(hidden->err()),
              QStringLiteral("dialsentry: Dialsentry è già in esecuzione: questo avvio nascosto "
                             "termina senza cambiare nulla\n"
                             "<5>Avvio nascosto non eseguito: Dialsentry è già in esecuzione\n"));
    EXPECT_EQ(running->process().state(), QProcess::Running);
    EXPECT_EQ(running->end(SIGTERM), 0);
}

class StartBesideAStoppedOne : public ProgramStart, public ::testing::WithParamInterface<bool> {};

// A stopped instance still takes the connection: only its answer tells that it works. A hidden
// start once ended with status 0 and said nothing.
TEST_P(StartBesideAStoppedOne, FailsAndSaysWhy) {
    const std::unique_ptr<ProgramRun> running = start();
    ASSERT_TRUE(running->said(kStarted)) << running->err().toStdString();
    ::kill(pid_t(running->process().processId()), SIGSTOP);

    const std::unique_ptr<ProgramRun> later =
        start(GetParam() ? QStringList{QStringLiteral("--minimized")} : QStringList{});

    EXPECT_EQ(later->end(), 1) << later->err().toStdString();
    const QByteArray socket =
        QFile::encodeName(QDir(runtime()).canonicalPath() + QStringLiteral("/dialsentry.socket"));
    EXPECT_EQ(later->err(),
              "dialsentry: Dialsentry è già in esecuzione ma non risponde: nessuna risposta su " +
                  socket +
                  "\n<3>Avvio non eseguito: Dialsentry è già in esecuzione ma non risponde "
                  "(nessuna risposta su " +
                  socket + ")\n");
    ::kill(pid_t(running->process().processId()), SIGCONT);
    EXPECT_EQ(running->end(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Starts, StartBesideAStoppedOne, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Hidden" : "Shown"; });

class FreshProcessNamespace : public ProgramStart, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        ProgramStart::SetUp();
        if (IsSkipped()) return;
        if (::geteuid() != 0) GTEST_SKIP() << "needs root for a process namespace";
    }
    // Each start is process 1 of a namespace of its own, which dies with it.
    const QStringList inNamespace{QStringLiteral("unshare"), QStringLiteral("--pid"),
                                  QStringLiteral("--fork"), QStringLiteral("--kill-child"),
                                  QStringLiteral("--mount-proc")};
};

// Every start there has the same process id, and the lock a killed one left names it; the next
// start once refused to run (status 1 after 5 s; with --minimized, status 0 and nothing said).
TEST_P(FreshProcessNamespace, TheNextStartTakesOverTheLockTheLastOneLeft) {
    const QStringList arguments =
        GetParam() ? QStringList{QStringLiteral("--minimized")} : QStringList{};
    {
        const std::unique_ptr<ProgramRun> killed = start(arguments, environment(), inNamespace);
        ASSERT_TRUE(killed->said(kStarted)) << killed->err().toStdString();
        killed->process().kill();
        killed->end();
    }
    QFile lock(runtime() + QStringLiteral("/dialsentry.lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly)) << "the killed start left no lock";
    ASSERT_EQ(lock.readLine(), "1\n");
    // Gone for good once nothing holds the file.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ::flock(lock.handle(), LOCK_EX | LOCK_NB) == 0; }, kWaitMs));
    ::flock(lock.handle(), LOCK_UN);

    const std::unique_ptr<ProgramRun> next = start(arguments, environment(), inNamespace);

    EXPECT_TRUE(next->said(kStarted)) << next->err().toStdString();
    EXPECT_FALSE(next->err().contains("già in esecuzione")) << next->err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, FreshProcessNamespace, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Hidden" : "Shown"; });

struct SilentPart {
    std::string name;
    // Puts what the case needs on `bus` and stalls it; false when it could not.
    std::function<bool(StallableBus& bus)> stall;
    QStringList arguments;
    QByteArray said;  // on stderr, when the program keeps Qt off the session bus
};

std::vector<SilentPart> silentParts() {
    const QString host = QStringLiteral("org.kde.StatusNotifierWatcher");
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    return {
        {"SessionBus",
         [](StallableBus& bus) {
             bus.stall();
             return true;
         },
         {},
         "dialsentry: il bus di sessione non risponde: Dialsentry non lo usa in questa esecuzione "
         "e non invia notifiche sul desktop\n"},
        // Hidden: the start looks for the notification area at once.
        {"NotificationAreaHost",
         [host](StallableBus& bus) {
             if (!bus.addService(host, {host, QStringLiteral("/StatusNotifierWatcher"), host})) {
                 return false;
             }
             bus.stall(host);
             return true;
         },
         {QStringLiteral("--minimized")},
         "dialsentry: l'area di notifica del bus di sessione (org.kde.StatusNotifierWatcher) non "
         "risponde"},
        // Notifications are sent without waiting: nothing to keep off.
        {"NotificationService",
         [notifications](StallableBus& bus) {
             if (!bus.addService(notifications,
                                 {QStringLiteral("-t"), QStringLiteral("notification_daemon")})) {
                 return false;
             }
             bus.stall(notifications);
             return true;
         },
         {},
         {}},
    };
}

class SilentSessionBus : public ProgramStart, public ::testing::WithParamInterface<SilentPart> {};

// The session bus serves notifications and the notification area only; with its daemon stopped,
// the start once waited for it without end, and the guard with it.
TEST_P(SilentSessionBus, TheGuardChecksAtOnceAllTheSame) {
    StallableBus session;
    ASSERT_FALSE(session.address().isEmpty());
    ASSERT_TRUE(GetParam().stall(session)) << "python3-dbusmock did not start the service";
    const QString rogue = rogueConnection();
    QProcessEnvironment withSession = environment();
    withSession.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QString::fromUtf8(session.address()));

    const std::unique_ptr<ProgramRun> run = start(GetParam().arguments, withSession);

    EXPECT_TRUE(run->said(kStarted)) << run->err().toStdString();
    EXPECT_TRUE(run->said(kHungUp)) << run->err().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return nm.deactivateCalls().contains(rogue); }, kWaitMs));
    if (!GetParam().said.isEmpty()) {
        EXPECT_TRUE(run->err().startsWith(GetParam().said)) << run->err().toStdString();
    } else {
        EXPECT_TRUE(run->err().startsWith(kStarted)) << run->err().toStdString();
    }
    EXPECT_EQ(run->end(SIGTERM), 0) << run->err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, SilentSessionBus, ::testing::ValuesIn(silentParts()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
