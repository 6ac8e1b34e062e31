// SPDX-License-Identifier: MIT
#include "guard/watch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <algorithm>
#include <string_view>
#include <utility>

#include "guard/authorized_file.h"
#include "guard/authorized_file_reader.h"
#include "guard/file_folder.h"
#include "guard/name_text.h"
#include "guard/phonebook.h"
#include "schedule/generale_shutdown.h"
#include "schedule/time_text.h"

namespace guard {
namespace {

constexpr int kCheckEveryMs = 1000;
constexpr int kListReadEvery = 60;

// While the file is read, pending events run before the first line and then at least every
// 10 ms, so that a huge file keeps the window responsive. The clock is read every 256 lines
// only: reading it at every line would cost more than the line.
constexpr qint64 kEventsEveryMs = 10;
constexpr int kLinesPerClockRead = 256;

QString fileIn(const QString& folder) {
    return folder + QLatin1Char('/') + QLatin1String(kAuthorizedFileName);
}

// The minute a time text names on the day of `day`.
QDateTime minuteOn(const QDate& day, const QString& timeText) {
    return QDateTime(day, QTime::fromString(timeText, QStringLiteral("hh:mm")));
}

QDateTime startOfMinute(const QDateTime& time) {
    return QDateTime(time.date(), QTime(time.time().hour(), time.time().minute()));
}

// Names that were hung up earlier by an attempt still under way join those of the new attempt.
void carryOver(const HangUpReport& earlier, HangUpReport& report) {
    report.at = earlier.at;
    report.late = report.late || earlier.late;
    std::vector<std::string> found = earlier.found;
    for (const std::string& name : report.found) {
        if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
    }
    report.found = std::move(found);
    report.dialed.insert(earlier.dialed.begin(), earlier.dialed.end());
    std::vector<std::string> unauthorized = earlier.unauthorized;
    for (const std::string& name : report.unauthorized) {
        if (std::find(unauthorized.begin(), unauthorized.end(), name) == unauthorized.end())
            unauthorized.push_back(name);
    }
    report.unauthorized = std::move(unauthorized);
    std::vector<EntryChange> changed = earlier.changed;
    for (EntryChange& change : report.changed) {
        if (std::find(changed.begin(), changed.end(), change) == changed.end())
            changed.push_back(std::move(change));
    }
    report.changed = std::move(changed);
    report.hungUp.insert(report.hungUp.begin(), earlier.hungUp.begin(), earlier.hungUp.end());
}

}  // namespace

Watch::Watch(platform::RemoteAccess& ras, platform::Power& power, platform::FormsRuntime runtime,
             AuthorizedList list)
    : connections_(ras), power_(power), runtime_(std::move(runtime)), list_(std::move(list)) {
    timer_.setInterval(kCheckEveryMs);
    connect(&timer_, &QTimer::timeout, this, &Watch::tmrConn_Timer);
}

void Watch::start() {
    useList(list_);
    timer_.start();
    checkNewConnections();
}

void Watch::useList(const AuthorizedList& list) {
    list_ = list;
    listRead_ = false;
    listProblem_ = ListProblem::None;
    administratorNames_.clear();
    listWatcher_.stop();
    if (list_.kind == AuthorizedList::Kind::Snapshot) {
        list_.path.isEmpty() ? EnumTelf() : readKeptSnapshot();
    } else {
        readAdministratorList();
    }
}

// Read when the system told of a complete change, or a minute of checks went by; never while a
// write of it is under way, which could show it empty or cut.
bool Watch::administratorListDue() {
    const bool due = listWatcher_.told() || ++checksSinceListRead_ >= kListReadEvery;
    return due && listWatcher_.settled();
}

void Watch::EnumTelf() {
    const std::vector<std::string> names = readPhonebook(connections_);
    keepEntries(names, {names.begin(), names.end()});
    authorizedFilePath_ = fileIn(
        isPrivateProgramFolder(runtime_.appPath()) ? runtime_.appPath() : runtime_.userDataPath());
    if (names.empty()) {
        Q_EMIT phonebookEmpty();
        Q_EMIT snapshotTaken(authorizedFilePath_, 0);
        return;
    }

    if (const QString failure = saveSnapshot(names); !failure.isEmpty()) {
        Q_EMIT snapshotNotSaved(
            QCoreApplication::translate("guard",
                                        "Impossibile salvare le connessioni autorizzate in %1: %2")
                .arg(QDir::toNativeSeparators(authorizedFilePath_), failure));
        listEarlierSnapshot();
    } else {
        authorizedNames_ = nameTexts(names);
    }
    Q_EMIT entriesListed(authorizedNames_);
    Q_EMIT snapshotTaken(authorizedFilePath_, static_cast<int>(authorizedNames_.size()));
}

// The identities and dials of the phonebook's entries whose names are authorized, as the
// service gives them with the names just read.
void Watch::keepEntries(const std::vector<std::string>& names,
                        const std::unordered_set<std::string>& authorized) {
    const EntryChange::Since since = list_.kind == AuthorizedList::Kind::Administrator
                                         ? EntryChange::Since::ListRead
                                     : list_.kept ? EntryChange::Since::KeptSnapshot
                                                  : EntryChange::Since::Start;
    known_.take(names, connections_.entryIdentities(), connections_.entryDials(), authorized,
                since);
}

// The service reports that an entry may have been rewritten: the phonebook is read again, only
// to compare; the list and its file stay as they were taken. A connection of a changed entry is
// refused at once.
void Watch::entriesMayHaveChanged() {
    const std::vector<std::string> names = readPhonebook(connections_);
    const std::vector<EntryChange> changes =
        known_.changedSince(names, connections_.entryIdentities(), connections_.entryDials());
    for (const EntryChange& change : changes) Q_EMIT entryChanged(change);
    if (!changes.empty()) connectionMade();
}

// The names of a snapshot kept from an earlier start; the phonebook gives the identities of the
// entries that carry them. A kept file that cannot be read authorizes nothing, as every check
// finds.
void Watch::readKeptSnapshot() {
    authorizedFilePath_ = list_.path;
    std::vector<std::string> names;
    std::unordered_set<std::string> kept;
    AuthorizedFileReader file;
    if (file.open(authorizedFilePath_, list_.snapshotLink)) {
        while (!file.atEnd()) {
            const std::optional<std::string> line = file.readLine();
            if (line && !line->empty() && kept.insert(*line).second) names.push_back(*line);
        }
    }
    keepEntries(readPhonebook(connections_), kept);
    authorizedNames_ = nameTexts(names);
    Q_EMIT entriesListed(authorizedNames_);
}

void Watch::restoreKnownEntries(const std::vector<std::string>& names,
                                const std::vector<std::string>& identities,
                                const std::vector<std::string>& dials) {
    known_.take(names, identities, dials, {names.begin(), names.end()},
                EntryChange::Since::KeptSnapshot);
    entriesMayHaveChanged();
}

// Writes the list to its place. When the program's folder fails (a full disk), the user's data
// folder takes the list; when nowhere takes it, the place stays where an earlier run's list may
// be, and the reason is answered.
QString Watch::saveSnapshot(const std::vector<std::string>& names) {
    const QString dataFile = fileIn(runtime_.userDataPath());
    QString failure;
    if (authorizedFilePath_ != dataFile) {
        failure = writeAuthorizedFile(authorizedFilePath_, names, list_.snapshotLink);
        if (failure.isEmpty()) return {};
    }
    const QString dataFailure =
        makeUserDataFolder(runtime_.userDataPath())
            ? writeAuthorizedFile(dataFile, names, list_.snapshotLink)
            : QCoreApplication::translate("guard", "impossibile creare la cartella");
    if (dataFailure.isEmpty()) {
        authorizedFilePath_ = dataFile;
        return {};
    }
    return failure.isEmpty() ? dataFailure : failure;
}

// A snapshot that could not be saved authorizes what the checks will read: the list an earlier
// run left in its place, or nothing.
void Watch::listEarlierSnapshot() {
    authorizedNames_.clear();
    AuthorizedFileReader file;
    listProblem_ = file.open(authorizedFilePath_, list_.snapshotLink) ? ListProblem::None
                                                                      : ListProblem::NotSaved;
    std::unordered_set<std::string> names;
    while (listProblem_ == ListProblem::None && !file.atEnd()) {
        const std::optional<std::string> line = file.readLine();
        if (line && !line->empty() && names.insert(*line).second)
            authorizedNames_ << nameText(*line);
    }
}

// Read at every check. Comments and empty lines name nothing. When the names change, the
// profiles that carry them are taken afresh: an edit is a new snapshot.
void Watch::readAdministratorList() {
    listWatcher_.watch(list_.path);
    listWatcher_.read();
    checksSinceListRead_ = 0;
    AuthorizedFileReader file;
    const ListProblem problem = file.openAdministrators(list_.path, list_.owner);
    std::unordered_set<std::string> names;
    QStringList listed;
    while (problem == ListProblem::None && !file.atEnd()) {
        const std::optional<std::string> line = file.readLine();
        if (!line || line->empty() || line->front() == '#') continue;
        if (names.insert(*line).second) listed << nameText(*line);
    }
    // A write caught half-way is never acted on: the list in force stays until the next check.
    if (problem == ListProblem::None && file.changedWhileRead()) {
        listWatcher_.tell();
        return;
    }
    if (listRead_ && names == administratorNames_ && problem == listProblem_) return;
    listRead_ = true;
    administratorNames_ = std::move(names);
    listProblem_ = problem;
    authorizedNames_ = listed;
    keepEntries(readPhonebook(connections_), administratorNames_);
    Q_EMIT authorizedListChanged(authorizedNames_, listProblem_);
}

std::uint32_t Watch::listConnections() {
    return records_.enumerate(
        [this](platform::RasConnA* records, std::uint32_t* size, std::uint32_t* count) {
            return connections_.RasEnumConnectionsA(records, size, count);
        });
}

std::vector<Watch::Listed> Watch::listed() {
    std::vector<Listed> active;
    for (const platform::RasConnA& record : records_.filled()) {
        active.push_back({record.hrasconn, platform::entryName(record.szEntryName),
                          connections_.connectionIdentity(record.hrasconn)});
    }
    return active;
}

std::optional<std::string> Watch::EnumConn() {
    listConnections();
    if (records_.filled().empty()) return std::nullopt;
    return platform::entryName(records_.filled().front().szEntryName);
}

HangUpReport Watch::ExitConn() {
    std::vector<platform::RasHandle> pending;
    return hangUpAll(pending);
}

// Asks the service to end every connection, then looks again: what is still listed is under
// way, or failed once it has outstayed the deadline.
HangUpReport Watch::hangUpAll(std::vector<platform::RasHandle>& pending) {
    HangUpReport report;
    report.listResult = listConnections();
    if (report.listResult != platform::kRasSuccess) return report;
    std::vector<std::pair<platform::RasHandle, std::string>> asked;
    for (const platform::RasConnA& record : records_.filled()) {
        std::string name = platform::entryName(record.szEntryName);
        report.found.push_back(name);
        if (std::string dial = connections_.connectionDial(record.hrasconn); !dial.empty())
            report.dialed.emplace(name, std::move(dial));
        // A connection that is no longer there is down as well as one just hung up.
        const std::uint32_t result = connections_.RasHangUpA(record.hrasconn);
        if (result == platform::kRasSuccess || result == platform::kRasInvalidHandle) {
            asked.emplace_back(record.hrasconn, std::move(name));
        } else {
            report.failed.push_back({std::move(name), result});
        }
    }
    if (asked.empty()) return report;

    connections_.takeAgain();
    listConnections();
    const auto now = std::chrono::steady_clock::now();
    for (auto& [handle, name] : asked) {
        const platform::RasConnA* record = nullptr;
        for (const platform::RasConnA& listedRecord : records_.filled()) {
            if (listedRecord.hrasconn == handle) record = &listedRecord;
        }
        if (record == nullptr) {
            ending_.erase(handle);
            report.hungUp.push_back(std::move(name));
            continue;
        }
        const auto firstAsked = ending_.try_emplace(handle, now).first->second;
        if (now - firstAsked >= hangUpDeadline_) {
            report.failed.push_back({std::move(name), platform::kRasStillActive});
        } else {
            report.pending.push_back(std::move(name));
            pending.push_back(handle);
        }
    }
    return report;
}

// A report is told once it is over; one with connections still under way waits for them.
void Watch::deliver(HangUpReport report, std::vector<platform::RasHandle> pending) {
    if (const auto earlier = underWay_.find(report.cause); earlier != underWay_.end()) {
        carryOver(earlier->second.report, report);
        underWay_.erase(earlier);
    }
    if (report.failed.empty() && !report.pending.empty()) {
        underWay_.emplace(report.cause, UnderWay{std::move(report), std::move(pending)});
        return;
    }
    report.pending.clear();
    Q_EMIT hungUp(report);
}

void Watch::finishHangUpsUnderWay(const std::vector<Listed>& active) {
    std::erase_if(ending_, [&active](const auto& entry) {
        return std::none_of(active.begin(), active.end(),
                            [&entry](const Listed& c) { return c.handle == entry.first; });
    });
    for (auto it = underWay_.begin(); it != underWay_.end();) {
        UnderWay& underWay = it->second;
        for (std::size_t i = underWay.pending.size(); i-- > 0;) {
            const platform::RasHandle handle = underWay.pending[i];
            if (std::any_of(active.begin(), active.end(),
                            [handle](const Listed& c) { return c.handle == handle; })) {
                continue;
            }
            underWay.report.hungUp.push_back(underWay.report.pending[i]);
            underWay.report.pending.erase(underWay.report.pending.begin() +
                                          static_cast<std::ptrdiff_t>(i));
            underWay.pending.erase(underWay.pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!underWay.pending.empty()) {
            ++it;
            continue;
        }
        const HangUpReport report = std::move(underWay.report);
        it = underWay_.erase(it);
        Q_EMIT hungUp(report);
    }
}

HangUpReport Watch::hangUpOnRequest() {
    const platform::HeldConnections::Hold oneList(connections_);
    std::vector<platform::RasHandle> pending;
    HangUpReport report = hangUpAll(pending);
    report.cause = HangUpCause::Requested;
    report.at = runtime_.now();
    if (!report.found.empty()) deliver(report, std::move(pending));
    return report;
}

void Watch::tellHangUpsUnderWay() {
    for (auto& [cause, underWay] : std::exchange(underWay_, {})) Q_EMIT hungUp(underWay.report);
}

void Watch::tmrConn_Timer() {
    if (!checking_) check();
}

void Watch::checkNewConnections() {
    connections_.RasConnectionNotification([this] { connectionMade(); });
    connections_.onEntriesChanged([this] { entriesMayHaveChanged(); });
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
        if (list_.kind == AuthorizedList::Kind::Administrator && administratorListDue())
            readAdministratorList();
        status_ = checkActiveConnections();
        checkSchedules();
        // Only a schedule needs the clock of the check before: an idle guard leaves the time zone
        // unread.
        lastCheck_ = disconnect_.checked || shutdown_.checked ? runtime_.now() : QDateTime();
        Q_EMIT statusChanged(status_);
    }
    if (std::exchange(checkAgain_, false)) QTimer::singleShot(0, this, &Watch::connectionMade);
}

// The status the check ends with: a check that cannot see every connection is blind, whatever
// else it found; otherwise a hang-up it made, or the first active connection.
Status Watch::checkActiveConnections() {
    const std::optional<std::string> first = EnumConn();
    const std::optional<std::string> named = EnumConn();
    Status status = first ? Status{Status::Kind::Active, named.value_or(""), 0} : Status{};

    const std::uint32_t listResult = listConnections();
    const std::vector<Listed> active = listed();
    activeNames_.clear();
    for (const Listed& connection : active) activeNames_ << nameText(connection.name);
    finishHangUpsUnderWay(active);
    const std::uint32_t blindSpot =
        listResult != platform::kRasSuccess ? listResult : connections_.blindSpot();
    if (!active.empty()) {
        Q_EMIT judging(status);
        std::vector<EntryChange> changed;
        std::vector<std::string> unauthorized = unauthorizedNames(active, changed);
        if (!unauthorized.empty()) {
            std::vector<platform::RasHandle> pending;
            HangUpReport report = hangUpAll(pending);
            report.at = runtime_.now();
            report.unauthorized = std::move(unauthorized);
            report.changed = std::move(changed);
            report.listProblem = listProblem_;
            status = report.interrupted()
                         ? Status{Status::Kind::Interrupted, {}, 0}
                         : Status{Status::Kind::NotInterrupted,
                                  {},
                                  report.failed.empty() ? report.listResult
                                                        : report.failed.front().result};
            deliver(std::move(report), std::move(pending));
        }
    }
    if (blindSpot != platform::kRasSuccess) status = Status{Status::Kind::Blind, {}, blindSpot};
    return status;
}

// The names of the active connections that are not authorized: a name no line holds, an empty
// name, or an entry that dials otherwise than when the list was taken (those go to `changed`
// too). Every line is read; a list that cannot be used authorizes nothing.
std::vector<std::string> Watch::unauthorizedNames(const std::vector<Listed>& active,
                                                  std::vector<EntryChange>& changed) {
    std::unordered_map<std::string_view, bool> authorized;
    for (const Listed& connection : active) authorized.emplace(connection.name, false);
    if (list_.kind == AuthorizedList::Kind::Snapshot) {
        readAuthorizedFile(authorized);
    } else {
        for (auto& [name, matched] : authorized)
            matched = !name.empty() && administratorNames_.contains(std::string(name));
    }
    std::erase_if(upWhenAuthorized_, [&active](platform::RasHandle handle) {
        return std::none_of(active.begin(), active.end(),
                            [handle](const Listed& c) { return c.handle == handle; });
    });
    std::vector<std::string> refused;
    for (const Listed& connection : active) {
        if (!authorized.at(connection.name) || upWhenAuthorized_.contains(connection.handle)) {
            refused.push_back(connection.name);
        } else if (!known_.authorizes(connection.name, connection.identity)) {
            refused.push_back(connection.name);
            std::optional<EntryChange> change = entryChange(connection);
            if (change && std::find(changed.begin(), changed.end(), *change) == changed.end())
                changed.push_back(std::move(*change));
        }
    }
    return refused;
}

// Why an authorized name's connection is refused, when it is its entry rewritten; what it
// dials now is asked only then.
std::optional<EntryChange> Watch::entryChange(const Listed& connection) {
    std::optional<EntryChange> change = known_.changeOf(connection.name, connection.identity);
    if (change) change->dialAfter = connections_.connectionDial(connection.handle);
    return change;
}

void Watch::readAuthorizedFile(std::unordered_map<std::string_view, bool>& names) {
    AuthorizedFileReader file;
    if (!file.open(authorizedFilePath_, list_.snapshotLink)) {
        if (listProblem_ != ListProblem::NotSaved) listProblem_ = ListProblem::Unreadable;
        return;
    }
    listProblem_ = ListProblem::None;
    QElapsedTimer sinceEvents;
    for (int line = 0; !file.atEnd(); ++line) {
        if (line % kLinesPerClockRead == 0 &&
            (line == 0 || sinceEvents.elapsed() >= kEventsEveryMs)) {
            runtime_.doEvents();
            sinceEvents.start();
        }
        const std::optional<std::string> text = file.readLine();
        if (!text || text->empty()) continue;
        if (const auto name = names.find(*text); name != names.end()) name->second = true;
    }
}

QString Watch::authorize(const std::string& name) {
    if (list_.kind != AuthorizedList::Kind::Snapshot) {
        return QCoreApplication::translate("guard", "l'elenco è dell'amministratore, in %1")
            .arg(QDir::toNativeSeparators(list_.path));
    }
    if (!canBeAListLine(name))
        return QCoreApplication::translate("guard", "il nome non può essere una riga dell'elenco");
    const platform::HeldConnections::Hold oneList(connections_);
    listConnections();
    for (const Listed& connection : listed()) {
        if (connection.name == name) upWhenAuthorized_.insert(connection.handle);
    }
    const std::vector<std::string> names = readPhonebook(connections_);
    known_.add(name, names, connections_.entryIdentities(), connections_.entryDials());
    if (const QString failure =
            appendToAuthorizedFile(authorizedFilePath_, name, list_.snapshotLink);
        !failure.isEmpty()) {
        return failure;
    }
    if (!authorizedNames_.contains(nameText(name))) {
        authorizedNames_ << nameText(name);
        Q_EMIT entriesListed(authorizedNames_);
    }
    return {};
}

void Watch::checkSchedules() {
    const bool disconnectDue = disconnect_.checked && isScheduledMinute(disconnect_.time);
    const bool disconnectMissed =
        disconnect_.checked && !disconnectDue && passedUnseen(disconnect_.time);
    if (disconnectDue || disconnectMissed) {
        std::vector<platform::RasHandle> pending;
        HangUpReport report = hangUpAll(pending);
        report.cause = HangUpCause::Scheduled;
        report.at = runtime_.now();
        report.late = disconnectMissed;
        if (!report.found.empty() || report.late) deliver(std::move(report), std::move(pending));
    }
    if (!shutdown_.checked) return;
    warnBeforePowerOff();
    if (isScheduledMinute(shutdown_.time)) {
        requestPowerOff();
    } else if (passedUnseen(shutdown_.time)) {
        // Never late: a machine resumed hours after its time must not go off under the user.
        tell({.time = *schedule::readTimeText(shutdown_.time),
              .accepted = false,
              .error = 0,
              .detail = {},
              .missed = true});
    }
}

void Watch::requestPowerOff() {
    const bool accepted = Generale::ShutComp(power_, true);
    tell({
        .time = *schedule::readTimeText(shutdown_.time),
        .accepted = accepted,
        .error = accepted ? 0 : power_.GetLastError(),
        .detail = accepted ? QString() : QString::fromStdString(power_.GetLastErrorMessage()),
        .missed = false,
    });
}

// Each outcome once in its minute: the request is repeated at every check of the minute, its
// answer is told when it differs from the last one told.
void Watch::tell(const PowerOffReport& report) {
    const QDateTime minute = startOfMinute(runtime_.now());
    if (toldPowerOff_ && toldPowerOff_->first == minute && toldPowerOff_->second == report) return;
    toldPowerOff_.emplace(minute, report);
    Q_EMIT powerOff(report);
}

// Once, in the minute before the power-off.
void Watch::warnBeforePowerOff() {
    const QDateTime inAMinute = runtime_.now().addSecs(60);
    const std::optional<QString> time = schedule::readTimeText(shutdown_.time);
    if (time != schedule::timeText(inAMinute.time())) return;
    const QDateTime minute = minuteOn(inAMinute.date(), *time);
    if (minute == warnedPowerOff_) return;
    warnedPowerOff_ = minute;
    Q_EMIT told({QLatin1String(fact::kPowerOffSoon), {{QStringLiteral("time"), *time}}});
}

bool Watch::isScheduledMinute(const QString& fieldText) const {
    return schedule::readTimeText(fieldText) == schedule::timeText(runtime_.now().time());
}

// Whether the clock went past the scheduled minute between the last check and this one, with no
// check in it: a step of the clock, or a resume from suspend.
bool Watch::passedUnseen(const QString& fieldText) const {
    const std::optional<QString> time = schedule::readTimeText(fieldText);
    const QDateTime now = runtime_.now();
    if (!time || !lastCheck_.isValid() || now <= lastCheck_) return false;
    const QDateTime firstUnseen = startOfMinute(lastCheck_).addSecs(60);
    const QDateTime thisMinute = startOfMinute(now);
    QDateTime scheduled = minuteOn(firstUnseen.date(), *time);
    if (scheduled < firstUnseen) scheduled = scheduled.addDays(1);
    return scheduled < thisMinute;
}

}  // namespace guard
