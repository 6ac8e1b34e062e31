// SPDX-License-Identifier: MIT
#include "guard/watch.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

#include "guard/name_text.h"
#include "guard/phonebook.h"
#include "schedule/generale_shutdown.h"
#include "schedule/time_text.h"

namespace guard {
namespace {

// How far into a schedule's minute the guard that checks on change looks.
constexpr int kIntoTheMinuteMs = 200;
// While a schedule is on, the clock is looked at this often as well: a clock set forward over a
// scheduled minute moves no timer, which runs on the monotonic clock.
constexpr std::chrono::milliseconds kClockLookEvery{5000};

QDateTime startOfMinute(const QDateTime& time) {
    return QDateTime(time.date(), QTime(time.time().hour(), time.time().minute()));
}

}  // namespace

Watch::Watch(platform::RemoteAccess& ras, platform::Power& power, platform::FormsRuntime runtime,
             AuthorizedList list)
    : connections_(ras),
      power_(power),
      runtime_(std::move(runtime)),
      keeper_(connections_, runtime_, std::move(list)) {
    timer_.setInterval(checkInterval_);
    connect(&timer_, &QTimer::timeout, this, &Watch::tmrConn_Timer);
    connect(&keeper_, &ListKeeper::phonebookEmpty, this, &Watch::phonebookEmpty);
    connect(&keeper_, &ListKeeper::entriesListed, this, &Watch::entriesListed);
    connect(&keeper_, &ListKeeper::snapshotTaken, this, &Watch::snapshotTaken);
    connect(&keeper_, &ListKeeper::snapshotNotSaved, this, &Watch::snapshotNotSaved);
    connect(&keeper_, &ListKeeper::authorizedListChanged, this, &Watch::authorizedListChanged);
}

void Watch::start(CheckMode preferred) {
    useList(keeper_.list());
    checkNewConnections();
    mode_ = preferred == CheckMode::OnChange && connections_.tellsEveryChange()
                ? CheckMode::OnChange
                : CheckMode::EverySecond;
    if (mode_ == CheckMode::EverySecond) {
        timer_.start();
        return;
    }
    // The minute of a schedule is waited for whole, however far it is: a coarse timer may come
    // minutes early.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&keeper_, &ListKeeper::changed, this, &Watch::connectionMade);
    keeper_.watchOnChange();
}

void Watch::setCheckInterval(std::chrono::milliseconds interval) {
    checkInterval_ = interval;
    timer_.setInterval(interval);
}

void Watch::useList(const AuthorizedList& list) {
    keeper_.use(list);
    if (keeper_.takesSnapshot()) EnumTelf();
}

void Watch::EnumTelf() {
    keeper_.takeSnapshot(readPhonebook(connections_));
}

// The service reports that an entry may have been rewritten. A connection of a changed entry is
// refused at once.
void Watch::entriesMayHaveChanged() {
    const std::vector<EntryChange> changes = keeper_.changedEntries();
    for (const EntryChange& change : changes) Q_EMIT entryChanged(change);
    if (!changes.empty()) connectionMade();
}

void Watch::restoreKnownEntries(const std::vector<std::string>& names,
                                const std::vector<std::string>& identities,
                                const std::vector<std::string>& dials) {
    keeper_.restoreKnownEntries(names, identities, dials);
    entriesMayHaveChanged();
}

std::uint32_t Watch::listConnections() {
    return records_.enumerate(
        [this](platform::RasConnA* records, std::uint32_t* size, std::uint32_t* count) {
            return connections_.RasEnumConnectionsA(records, size, count);
        });
}

std::vector<ListedConnection> Watch::listed() {
    std::vector<ListedConnection> active;
    for (const platform::RasConnA& record : records_.filled()) {
        active.push_back({record.hrasconn, platform::entryName(record.szEntryName),
                          connections_.connectionIdentity(record.hrasconn)});
    }
    return active;
}

std::vector<platform::RasHandle> Watch::listedHandles() const {
    std::vector<platform::RasHandle> handles;
    for (const platform::RasConnA& record : records_.filled()) handles.push_back(record.hrasconn);
    return handles;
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
    HangUpTracker::Asked asked;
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
    hangUps_.sortAsked(std::move(asked), listedHandles(), HangUpTracker::Clock::now(), report,
                       pending);
    return report;
}

// A report is told once it is over; one with connections still under way waits for them.
void Watch::deliver(HangUpReport report, std::vector<platform::RasHandle> pending) {
    if (std::optional<HangUpReport> over = hangUps_.over(std::move(report), std::move(pending)))
        Q_EMIT hungUp(*over);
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
    for (const HangUpReport& report : hangUps_.takeUnderWay()) Q_EMIT hungUp(report);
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
        keeper_.checkBegins();
        status_ = checkActiveConnections();
        checkSchedules();
        Q_EMIT statusChanged(status_);
    }
    if (std::exchange(checkAgain_, false)) QTimer::singleShot(0, this, &Watch::connectionMade);
    armNextCheck();
}

void Watch::armNextCheck() {
    if (mode_ != CheckMode::OnChange) return;
    keeper_.checked();
    if (seenOnlyByAsking()) {
        timer_.start(checkInterval_);
    } else if (const auto untilMinute = untilNextScheduledMinute()) {
        timer_.start(std::min(*untilMinute, kClockLookEvery));
    } else {
        timer_.stop();
    }
}

// A hang-up the service refused is asked again at every check until it is done; no event would
// bring that check.
bool Watch::seenOnlyByAsking() {
    return !connections_.tellsEveryChange() || !hangUps_.idle() || keeper_.seenOnlyByAsking() ||
           status_.kind == Status::Kind::NotInterrupted;
}

// The next minute a schedule acts in, or the one before the power-off, which warns of it.
std::optional<std::chrono::milliseconds> Watch::untilNextScheduledMinute() const {
    std::vector<QTime> minutes;
    const auto add = [&minutes](const QString& fieldText, int minutesBefore) {
        const std::optional<QString> time = schedule::readTimeText(fieldText);
        if (time)
            minutes.push_back(
                QTime::fromString(*time, QStringLiteral("hh:mm")).addSecs(-60 * minutesBefore));
    };
    if (clock_.disconnect().checked) add(clock_.disconnect().time, 0);
    if (clock_.shutdown().checked) {
        add(clock_.shutdown().time, 0);
        add(clock_.shutdown().time, 1);
    }
    if (minutes.empty()) return std::nullopt;
    const QDateTime now = runtime_.now();
    const QDateTime thisMinute = startOfMinute(now);
    std::optional<QDateTime> next;
    for (const QTime& minute : minutes) {
        QDateTime at(now.date(), minute);
        if (at <= thisMinute) at = at.addDays(1);
        if (!next || at < *next) next = at;
    }
    return std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(*next)) + kIntoTheMinuteMs);
}

// The status the check ends with: a check that cannot see every connection is blind, whatever
// else it found; otherwise a hang-up it made, or the first active connection.
Status Watch::checkActiveConnections() {
    const std::optional<std::string> first = EnumConn();
    const std::optional<std::string> named = EnumConn();
    Status status = first ? Status{Status::Kind::Active, named.value_or(""), 0} : Status{};

    const std::uint32_t listResult = listConnections();
    const std::vector<ListedConnection> active = listed();
    activeNames_.clear();
    for (const ListedConnection& connection : active) activeNames_ << nameText(connection.name);
    for (const HangUpReport& report : hangUps_.follow(listedHandles())) Q_EMIT hungUp(report);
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
            report.listProblem = keeper_.problem();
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

// The names of the active connections that are not authorized: those the list refuses, and
// those that were up when their name was authorized. The entries that dial otherwise than when
// the list was taken go to `changed` too.
std::vector<std::string> Watch::unauthorizedNames(const std::vector<ListedConnection>& active,
                                                  std::vector<EntryChange>& changed) {
    const std::vector<ListKeeper::Verdict> verdicts = keeper_.judge(active);
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < active.size(); ++i) {
        const ListedConnection& connection = active[i];
        const bool upWhenAuthorized = hangUps_.refusedWhileUp(connection.handle);
        if (verdicts[i] == ListKeeper::Verdict::Authorized && !upWhenAuthorized) continue;
        refused.push_back(connection.name);
        if (verdicts[i] != ListKeeper::Verdict::Rewritten || upWhenAuthorized) continue;
        std::optional<EntryChange> change = keeper_.changeOf(connection);
        if (change && std::find(changed.begin(), changed.end(), *change) == changed.end())
            changed.push_back(std::move(*change));
    }
    return refused;
}

QString Watch::authorize(const std::string& name) {
    if (const QString refusal = keeper_.refusal(name); !refusal.isEmpty()) return refusal;
    const platform::HeldConnections::Hold oneList(connections_);
    listConnections();
    for (const ListedConnection& connection : listed()) {
        if (connection.name == name) hangUps_.refuseWhileUp(connection.handle);
    }
    return keeper_.add(name);
}

void Watch::checkSchedules() {
    const ScheduleClock::Due due = clock_.check(runtime_.now);
    if (due.hangUp || due.hangUpLate) {
        std::vector<platform::RasHandle> pending;
        HangUpReport report = hangUpAll(pending);
        report.cause = HangUpCause::Scheduled;
        report.at = due.at;
        report.late = due.hangUpLate;
        if (!report.found.empty() || report.late) deliver(std::move(report), std::move(pending));
    }
    if (due.powerOffSoon) {
        Q_EMIT told(
            {QLatin1String(fact::kPowerOffSoon), {{QStringLiteral("time"), *due.powerOffSoon}}});
    }
    if (due.powerOff) {
        requestPowerOff(due);
    } else if (due.powerOffMissed) {
        // Never late: a machine resumed hours after its time must not go off under the user.
        tell(
            {.time = due.powerOffTime, .accepted = false, .error = 0, .detail = {}, .missed = true},
            due.at);
    }
}

void Watch::requestPowerOff(const ScheduleClock::Due& due) {
    const bool accepted = Generale::ShutComp(power_, true);
    tell(
        {
            .time = due.powerOffTime,
            .accepted = accepted,
            .error = accepted ? 0 : power_.GetLastError(),
            .detail = accepted ? QString() : QString::fromStdString(power_.GetLastErrorMessage()),
            .missed = false,
        },
        due.at);
}

void Watch::tell(const PowerOffReport& report, const QDateTime& at) {
    if (clock_.isNews(report, at)) Q_EMIT powerOff(report);
}

}  // namespace guard
