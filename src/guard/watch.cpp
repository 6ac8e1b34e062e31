// SPDX-License-Identifier: MIT
#include "guard/watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QTimer>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "guard/authorized_file.h"
#include "guard/authorized_file_reader.h"
#include "guard/file_folder.h"
#include "guard/phonebook.h"
#include "schedule/generale_shutdown.h"
#include "schedule/time_text.h"

namespace guard {
namespace {

const QString kNoConnection = QStringLiteral("Nessuna connessione attiva");
const QString kConnectionActive = QStringLiteral("Connessione attiva: ");
const QString kInterrupted = QStringLiteral("CONNESSIONE INTERROTTA!");
const QString kNotInterrupted = QStringLiteral("CONNESSIONE NON INTERROTTA!");
const QString kEmptyPhonebook = QStringLiteral("Non sono presenti connessioni di Accesso Remoto.");

// While the file is read, pending events run before the first line and then at least every
// 10 ms, so that a huge file keeps the window responsive. The clock is read every 256 lines
// only: reading it at every line would cost more than the line.
constexpr qint64 kEventsEveryMs = 10;
constexpr int kLinesPerClockRead = 256;

QString fileIn(const QString& folder) {
    return folder + QLatin1Char('/') + QLatin1String(kAuthorizedFileName);
}

}  // namespace

Watch::Watch(platform::RemoteAccess& ras, platform::Power& power, platform::FormsRuntime runtime)
    : connections_(ras), power_(power), runtime_(std::move(runtime)) {}

void Watch::EnumTelf() {
    const std::vector<std::string> names = readPhonebook(connections_);
    authorizedFilePath_ = fileIn(
        isPrivateProgramFolder(runtime_.appPath()) ? runtime_.appPath() : runtime_.userDataPath());
    if (names.empty()) {
        Q_EMIT statusChanged(kEmptyPhonebook);
        Q_EMIT snapshotTaken(authorizedFilePath_, 0);
        return;
    }

    if (const QString failure = saveSnapshot(names); !failure.isEmpty()) {
        Q_EMIT snapshotNotSaved(
            QStringLiteral("Impossibile salvare le connessioni autorizzate in %1: %2")
                .arg(QDir::toNativeSeparators(authorizedFilePath_), failure));
    }
    QStringList listed;
    for (const std::string& name : names) listed << QString::fromStdString(name);
    Q_EMIT entriesListed(listed);
    Q_EMIT snapshotTaken(authorizedFilePath_, static_cast<int>(names.size()));
}

// Writes the list to its place. When the program's folder fails (a full disk), the user's data
// folder takes the list; when nowhere takes it, the place stays where an earlier run's list may
// be, and the reason is answered.
QString Watch::saveSnapshot(const std::vector<std::string>& names) {
    const QString dataFile = fileIn(runtime_.userDataPath());
    QString failure;
    if (authorizedFilePath_ != dataFile) {
        failure = writeAuthorizedFile(authorizedFilePath_, names);
        if (failure.isEmpty()) return {};
    }
    const QString dataFailure = makeUserDataFolder(runtime_.userDataPath())
                                    ? writeAuthorizedFile(dataFile, names)
                                    : QStringLiteral("impossibile creare la cartella");
    if (dataFailure.isEmpty()) {
        authorizedFilePath_ = dataFile;
        return {};
    }
    return failure.isEmpty() ? dataFailure : failure;
}

std::uint32_t Watch::listConnections() {
    return records_.enumerate(
        [this](platform::RasConnA* records, std::uint32_t* size, std::uint32_t* count) {
            return connections_.RasEnumConnectionsA(records, size, count);
        });
}

std::optional<std::string> Watch::EnumConn() {
    listConnections();
    if (records_.filled().empty()) return std::nullopt;
    return platform::entryName(records_.filled().front().szEntryName);
}

HangUpReport Watch::ExitConn() {
    HangUpReport report;
    report.listResult = listConnections();
    if (report.listResult != platform::kRasSuccess) return report;
    for (const platform::RasConnA& record : records_.filled()) {
        std::string name = platform::entryName(record.szEntryName);
        report.found.push_back(name);
        // A connection that is no longer there is down as well as one just hung up.
        const std::uint32_t result = connections_.RasHangUpA(record.hrasconn);
        if (result == platform::kRasSuccess || result == platform::kRasInvalidHandle) {
            report.hungUp.push_back(std::move(name));
        } else {
            report.failed.push_back({std::move(name), result});
        }
    }
    return report;
}

void Watch::tmrConn_Timer() {
    if (!checking_) check();
}

void Watch::checkNewConnections() {
    connections_.RasConnectionNotification([this] { connectionMade(); });
}

void Watch::connectionMade() {
    if (checking_) {
        checkAgain_ = true;
        return;
    }
    check();
}

void Watch::check() {
    {
        const QScopedValueRollback<bool> running(checking_, true);
        const platform::HeldConnections::Hold oneList(connections_);
        checkActiveConnections();
        checkSchedules();
    }
    if (std::exchange(checkAgain_, false)) QTimer::singleShot(0, this, &Watch::connectionMade);
}

void Watch::checkActiveConnections() {
    const std::optional<std::string> first = EnumConn();
    const std::optional<std::string> shown = EnumConn();
    Q_EMIT statusChanged(first ? kConnectionActive + QString::fromStdString(shown.value_or(""))
                               : kNoConnection);

    listConnections();
    std::vector<std::string> active;
    for (const platform::RasConnA& record : records_.filled())
        active.push_back(platform::entryName(record.szEntryName));
    if (active.empty()) return;
    std::vector<std::string> unauthorized = unauthorizedNames(active);
    if (unauthorized.empty()) return;

    HangUpReport report = ExitConn();
    report.at = runtime_.now();
    report.unauthorized = std::move(unauthorized);
    Q_EMIT statusChanged(report.interrupted() ? kInterrupted : kNotInterrupted);
    Q_EMIT hungUp(report);
}

// The names that no line of the authorized file holds. Every line is read. An empty name never
// matches, and a file that cannot be opened authorizes nothing.
std::vector<std::string> Watch::unauthorizedNames(const std::vector<std::string>& names) {
    std::unordered_map<std::string_view, bool> authorized;
    for (const std::string& name : names) authorized.emplace(name, false);
    AuthorizedFileReader file;
    if (file.open(authorizedFilePath_)) {
        QElapsedTimer sinceEvents;
        for (int line = 0; !file.atEnd(); ++line) {
            if (line % kLinesPerClockRead == 0 &&
                (line == 0 || sinceEvents.elapsed() >= kEventsEveryMs)) {
                runtime_.doEvents();
                sinceEvents.start();
            }
            const std::optional<std::string> text = file.readLine();
            if (!text || text->empty()) continue;
            if (const auto name = authorized.find(*text); name != authorized.end())
                name->second = true;
        }
    }
    std::vector<std::string> refused;
    for (const std::string& name : names) {
        if (!authorized.at(name)) refused.push_back(name);
    }
    return refused;
}

void Watch::checkSchedules() {
    if (disconnect_.checked && isScheduledMinute(disconnect_.time)) {
        HangUpReport report = ExitConn();
        if (!report.found.empty()) {
            report.cause = HangUpCause::Scheduled;
            report.at = runtime_.now();
            Q_EMIT hungUp(report);
        }
    }
    if (!shutdown_.checked) return;
    warnBeforePowerOff();
    if (isScheduledMinute(shutdown_.time)) {
        const bool accepted = Generale::ShutComp(power_, true);
        Q_EMIT powerOffRequested(shutdown_.time, accepted, accepted ? 0 : power_.GetLastError());
    }
}

// Once, in the minute before the power-off.
void Watch::warnBeforePowerOff() {
    const QDateTime inAMinute = runtime_.now().addSecs(60);
    const std::optional<QString> time = schedule::readTimeText(shutdown_.time);
    if (time != schedule::timeText(inAMinute.time())) return;
    const QDateTime minute(inAMinute.date(), QTime::fromString(*time, QStringLiteral("hh:mm")));
    if (minute == warnedPowerOff_) return;
    warnedPowerOff_ = minute;
    Q_EMIT powerOffSoon(*time);
}

bool Watch::isScheduledMinute(const QString& fieldText) const {
    return schedule::readTimeText(fieldText) == schedule::timeText(runtime_.now().time());
}

}  // namespace guard
