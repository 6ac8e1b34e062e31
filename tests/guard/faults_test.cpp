// SPDX-License-Identifier: MIT
// Faults and bad input around the watch. Whatever Dialsentry.dat has become, however the snapshot
// at start fails, whatever the Remote Access service does between two calls, a tick ends, the
// file is left as it was, and the guard goes on: it fails closed while it cannot read the list
// and judges by the list again as soon as it can.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <tuple>
#include <utility>

#include "doubles/forwarding_remote_access.h"
#include "doubles/watch_harness.h"
#include "platform/linux/ppp_remote_access.h"
#include "support/deadline.h"
#include "support/full_disk.h"
#include "support/stand_in_process.h"

namespace {

using doubles::FakeRemoteAccess;
using doubles::fileBytes;
using doubles::WatchHarness;
using platform::linux_backend::PppRemoteAccess;
using support::StandInProcess;
using Kind = FakeRemoteAccess::Kind;
using Handles = std::vector<platform::RasHandle>;

const QString kNone = QStringLiteral("Nessuna connessione attiva");
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
const QString kIspActive = QStringLiteral("Connessione attiva: isp");
const QString kBlind = QStringLiteral("CONNESSIONI NON VERIFICABILI!");

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A tick must always end.
void tick(guard::Watch& watch) {
    const support::Deadline deadline;
    watch.tmrConn_Timer();
}

// ---- Dialsentry.dat is not a readable list ----------------------------------------------------

// What the file is, and when it was last changed, as far as a reader could alter it.
auto fingerprint(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    return std::make_tuple(status.st_mode, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                           status.st_mtim.tv_nsec);
}

void makeFifo(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

void linkToDevZero(const QString& path) {
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
}

void linkToNothing(const QString& path) {
    ASSERT_TRUE(QFile::link(path + QStringLiteral(".gone"), path));
}

// A socket's file stays behind when the socket closes, and cannot be opened as a file.
void bindSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// 17 MiB that take no disk: holes after a first line that would authorize "isp" if it were read.
void makeHugeSparseFile(const QString& path) {
    writeBytes(path, "isp\r\n");
    ASSERT_TRUE(QFile::resize(path, 17 * 1024 * 1024));
}

QByteArray garbage() {
    std::mt19937 random(20261215);
    QByteArray bytes(64 * 1024, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
        if (byte == 'p') byte = 'P';  // so no line of it can read "isp"
    }
    return bytes;
}

void writeGarbage(const QString& path) {
    writeBytes(path, garbage());
}

void writeGarbageAroundIsp(const QString& path) {
    writeBytes(path, garbage() + "\r\nisp\r\n" + garbage());
}

struct BadFile {
    const char* label;
    std::function<void(const QString& path)> make;
    bool authorizesIsp;  // whether the tick can still find the line "isp" in it
};
void PrintTo(const BadFile& c, std::ostream* out) {
    *out << c.label;
}

// A watch that took `isp` and `Office` from the phonebook; then Dialsentry.dat is replaced.
class BadAuthorizedFile : public ::testing::TestWithParam<BadFile> {
  protected:
    BadAuthorizedFile() {
        harness.ras.entries = {"isp", "Office"};
        watch = &harness.load();
    }

    WatchHarness harness;
    guard::Watch* watch = nullptr;
};

TEST_P(BadAuthorizedFile, EveryTickEndsFailsClosedAndLeavesTheFileAsItIs) {
    ASSERT_TRUE(QFile::remove(harness.appFile()));
    GetParam().make(harness.appFile());
    const auto before = fingerprint(harness.appFile());

    const Handles handles{4, 5};
    for (const platform::RasHandle handle : handles) {
        harness.ras.connections = {{handle, "isp"}};
        tick(*watch);
        EXPECT_EQ(harness.status, GetParam().authorizesIsp ? kIspActive : kInterrupted);
    }
    EXPECT_EQ(harness.ras.hungUp(), GetParam().authorizesIsp ? Handles{} : handles);
    EXPECT_EQ(fingerprint(harness.appFile()), before);
    EXPECT_TRUE(harness.messages.isEmpty());
}

TEST_P(BadAuthorizedFile, AWholeListPutBackIsGuardedByAtTheNextTick) {
    ASSERT_TRUE(QFile::remove(harness.appFile()));
    GetParam().make(harness.appFile());
    harness.ras.connections = {{4, "isp"}};
    tick(*watch);

    ASSERT_TRUE(QFile::remove(harness.appFile()));
    writeBytes(harness.appFile(), "isp\r\n");
    harness.ras.calls.clear();
    harness.ras.connections = {{6, "isp"}};
    tick(*watch);
    EXPECT_EQ(harness.status, kIspActive);
    harness.ras.connections = {{7, "rogue"}};
    tick(*watch);
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(harness.ras.hungUp(), Handles{7});
}

INSTANTIATE_TEST_SUITE_P(Files, BadAuthorizedFile,
                         ::testing::Values(BadFile{"fifo_without_writer", makeFifo, false},
                                           BadFile{"link_to_dev_zero", linkToDevZero, false},
                                           BadFile{"dangling_link", linkToNothing, false},
                                           BadFile{"socket", bindSocket, false},
                                           BadFile{"huge_sparse_file", makeHugeSparseFile, false},
                                           BadFile{"binary_garbage", writeGarbage, false},
                                           BadFile{"garbage_around_a_good_line",
                                                   writeGarbageAroundIsp, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// ---- The snapshot at start cannot be written --------------------------------------------------

struct SnapshotPlace {
    const char* label;
    bool programFolderWritable;
};
void PrintTo(const SnapshotPlace& c, std::ostream* out) {
    *out << c.label;
}

class FailedSnapshot : public ::testing::TestWithParam<SnapshotPlace> {
  protected:
    FailedSnapshot() {
        harness.ras.entries = {"isp", "Office"};
        if (!GetParam().programFolderWritable) makeProgramFolderUnwritable();
    }

    // A folder below a plain file can be written by nobody, not even root.
    void makeProgramFolderUnwritable() {
        writeBytes(harness.appFile(), "");
        harness.appPath = harness.appFile() + QStringLiteral("/bin");
    }

    QString listPath() const {
        return GetParam().programFolderWritable ? harness.appFile() : harness.dataFile();
    }

    WatchHarness harness;
};

TEST_P(FailedSnapshot, TheListOfTheEarlierRunStaysWholeAndIsGuardedBy) {
    ASSERT_TRUE(QDir().mkpath(harness.dataFolder()));
    const QByteArray earlier("isp\r\n");
    writeBytes(listPath(), earlier);
    {
        const support::FullDisk disk(2);
        harness.load();
    }
    EXPECT_EQ(fileBytes(listPath()), earlier);
    EXPECT_EQ(harness.notSaved.size(), 1);
    ASSERT_EQ(harness.watch->authorizedFilePath(), listPath());
    // What is listed is what the checks authorize.
    EXPECT_EQ(harness.watch->authorizedNames(), QStringList{"isp"});
    EXPECT_EQ(harness.listed, QStringList{"isp"});
    EXPECT_EQ(harness.watch->listProblem(), guard::ListProblem::None);

    guard::Watch& watch = *harness.watch;
    harness.ras.connections = {{1, "isp"}};
    tick(watch);
    EXPECT_EQ(harness.status, kIspActive);
    // What could not be saved is not authorized: the watch has only the earlier list.
    for (const platform::RasHandle handle : {2u, 3u}) {
        harness.ras.connections = {{handle, handle == 2 ? "Office" : "rogue"}};
        tick(watch);
        EXPECT_EQ(harness.status, kInterrupted);
    }
    EXPECT_EQ(harness.ras.hungUp(), (Handles{2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Places, FailedSnapshot,
                         ::testing::Values(SnapshotPlace{"program_folder", true},
                                           SnapshotPlace{"user_data_folder", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(UnsavedSnapshot, NoFolderToWriteAndNoEarlierListAuthorizesNothing) {
    WatchHarness harness;
    harness.ras.entries = {"isp"};
    writeBytes(harness.appFile(), "");
    harness.appPath = harness.appFile() + QStringLiteral("/bin");
    harness.userDataPath = harness.appFile() + QStringLiteral("/data");
    guard::Watch& watch = harness.load();
    ASSERT_EQ(harness.notSaved.size(), 1);
    EXPECT_TRUE(harness.notSaved[0].contains(QStringLiteral("Dialsentry.dat")))
        << harness.notSaved[0].toStdString();
    // Nothing is listed as authorized, and the list says why, before any connection and after.
    EXPECT_TRUE(watch.authorizedNames().isEmpty());
    EXPECT_TRUE(harness.listed.isEmpty());
    EXPECT_EQ(watch.listProblem(), guard::ListProblem::NotSaved);

    harness.ras.connections = {{1, "isp"}};
    tick(watch);
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(harness.ras.hungUp(), Handles{1});
    EXPECT_EQ(watch.listProblem(), guard::ListProblem::NotSaved);
    ASSERT_EQ(harness.hangUps.size(), 1u);
    EXPECT_EQ(harness.hangUps[0].listProblem, guard::ListProblem::NotSaved);
}

// ---- The Remote Access service fails and comes back -------------------------------------------

constexpr std::uint32_t kServiceGone = 1722;  // as when the service has stopped

class ServiceFaults : public ::testing::Test {
  protected:
    ServiceFaults() {
        harness.ras.entries = {"isp", "Office"};
        watch = &harness.load();
        harness.ras.calls.clear();
    }

    WatchHarness harness;
    guard::Watch* watch = nullptr;
};

// While the service cannot list the connections the guard is blind, and says so: never "no
// connection".
TEST_F(ServiceFaults, WhileItFailsTheGuardIsBlindAndOnItsReturnItActs) {
    harness.ras.connections = {{7, "rogue"}};
    harness.ras.enumConnectionsFailure = kServiceGone;
    for (int i = 0; i < 3; ++i) {
        tick(*watch);
        EXPECT_EQ(harness.status, kBlind);
    }
    EXPECT_EQ(harness.ras.count(Kind::HangUp), 0u);
    EXPECT_EQ(harness.doEventsCalls, 0);  // the file was never opened

    harness.ras.enumConnectionsFailure.reset();
    tick(*watch);
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(harness.ras.hungUp(), Handles{7});
    harness.ras.connections = {{8, "isp"}};
    tick(*watch);
    EXPECT_EQ(harness.status, kIspActive);
    EXPECT_EQ(harness.ras.hungUp(), Handles{7});
}

// The tick judges the list it took; a service gone by the hang-up leaves the connection up, and
// the status line says so, until the service is back.
TEST_F(ServiceFaults, OneThatVanishesAfterTheListIsGuardedAgainWhenItReturns) {
    harness.ras.connections = {{7, "rogue"}};
    harness.onDoEvents = [&] {
        harness.ras.enumConnectionsFailure = kServiceGone;
        harness.ras.hangUpFailure = kServiceGone;
    };
    tick(*watch);
    EXPECT_EQ(harness.status, QStringLiteral("CONNESSIONE NON INTERROTTA!"));
    EXPECT_EQ(harness.ras.hungUp(), Handles{7});

    harness.onDoEvents = nullptr;
    harness.ras.enumConnectionsFailure.reset();
    harness.ras.hangUpFailure.reset();
    tick(*watch);
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(harness.ras.hungUp(), (Handles{7, 7}));
    tick(*watch);
    EXPECT_EQ(harness.status, kNone);
}

// ---- A pppd changes between the query and the hang-up -----------------------------------------

// The pppd backend, with something done to the first connection hung up just before its hang-up.
class RacingPppd final : public doubles::ForwardingRemoteAccess {
  public:
    using ForwardingRemoteAccess::ForwardingRemoteAccess;

    std::uint32_t RasHangUpA(platform::RasHandle connection) override {
        if (beforeFirstHangUp) std::exchange(beforeFirstHangUp, nullptr)();
        answers.push_back(ForwardingRemoteAccess::RasHangUpA(connection));
        return answers.back();
    }

    std::function<void()> beforeFirstHangUp;
    std::vector<std::uint32_t> answers;
};

bool waitForProgram(pid_t pid, const QByteArray& program) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        if (fileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).value_or("").startsWith(program))
            return true;
        QThread::msleep(5);
    }
    return false;
}

// Whether the process catches the signal yet: the stand-in sets its handler some time after
// exec, and a signal that comes first ends it instead.
bool waitForHandler(pid_t pid, int signalNumber) {
    const QByteArray caught = "SigCgt:";
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        const QByteArray status =
            fileBytes(QStringLiteral("/proc/%1/status").arg(pid)).value_or(QByteArray());
        const qsizetype at = status.indexOf(caught);
        if (at >= 0) {
            const QByteArray mask = status.mid(at + caught.size()).trimmed().split('\n').value(0);
            if ((mask.toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1U) return true;
        }
        QThread::msleep(5);
    }
    return false;
}

// A pppd that ends by SIGKILL between the query and its hang-up.
std::unique_ptr<StandInProcess> startEndingPppd(std::function<void()>& beforeHangUp) {
    auto pppd = std::make_unique<StandInProcess>(QStringLiteral(STAND_IN_PPPD),
                                                 QStringList{"pppd", "call", "rogue"});
    beforeHangUp = [process = pppd.get()] {
        ::kill(process->pid(), SIGKILL);
        ASSERT_EQ(process->endingSignal(5000), SIGKILL);
    };
    return pppd;
}

// A pppd whose pid belongs to another program by its hang-up: the stand-in turns itself into
// `sleep` on SIGUSR1, keeping its pid, as if it had ended and the pid had been given to a new
// process.
std::unique_ptr<StandInProcess> startPppdWhosePidPassesOn(std::function<void()>& beforeHangUp) {
    auto pppd = std::make_unique<StandInProcess>(QStringLiteral(STAND_IN_PPPD),
                                                 QStringList{"/usr/sbin/pppd", "call", "rogue"});
    beforeHangUp = [process = pppd.get()] {
        ASSERT_TRUE(waitForHandler(process->pid(), SIGUSR1));
        ::kill(process->pid(), SIGUSR1);
        ASSERT_TRUE(waitForProgram(process->pid(), "/bin/sleep"));
    };
    return pppd;
}

struct PppdRace {
    const char* label;
    std::unique_ptr<StandInProcess> (*start)(std::function<void()>& beforeHangUp);
    std::optional<int> rogueEnding;  // what the rogue pid ends by, or nothing: still running
};
void PrintTo(const PppdRace& c, std::ostream* out) {
    *out << c.label;
}

// The guard on the pppd backend, with a private peers folder and /proc.
class PppdRaces : public ::testing::TestWithParam<PppdRace> {
  protected:
    PppdRaces() {
        QDir().mkpath(proc());
        QDir().mkpath(peers());
        writeBytes(peers() + QStringLiteral("/isp"), "");
        harness.remoteAccess = &racing;
    }

    QString peers() const { return folder.filePath(QStringLiteral("peers")); }
    QString proc() const { return folder.filePath(QStringLiteral("proc")); }

    QTemporaryDir folder;
    PppRemoteAccess pppd{peers().toStdString(), proc().toStdString()};
    RacingPppd racing{pppd};
    WatchHarness harness;
};

TEST_P(PppdRaces, TheHangUpAnswersAnErrorSignalsNothingElseAndTheOthersStillGo) {
    guard::Watch& watch = harness.load();
    const auto isp = std::make_unique<StandInProcess>(QStringLiteral(STAND_IN_PPPD),
                                                      QStringList{"pppd", "call", "isp"});
    support::exposeProcess(proc(), isp->pid());
    QThread::msleep(30);  // so the rogue starts later and is listed, and hung up, first
    const auto rogue = GetParam().start(racing.beforeFirstHangUp);
    support::exposeProcess(proc(), rogue->pid());

    tick(watch);
    EXPECT_EQ(harness.status, kInterrupted);
    EXPECT_EQ(racing.answers,
              (std::vector<std::uint32_t>{platform::kRasInvalidHandle, platform::kRasSuccess}));
    EXPECT_EQ(isp->endingSignal(5000), SIGTERM);
    EXPECT_EQ(rogue->endingSignal(GetParam().rogueEnding ? 5000 : 200), GetParam().rogueEnding);

    tick(watch);
    EXPECT_EQ(harness.status, kNone);
}

INSTANTIATE_TEST_SUITE_P(Races, PppdRaces,
                         ::testing::Values(PppdRace{"pppd_ends", startEndingPppd, SIGKILL},
                                           PppdRace{"pid_passes_to_another_program",
                                                    startPppdWhosePidPassesOn, std::nullopt}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

}  // namespace
