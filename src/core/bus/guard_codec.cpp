// SPDX-License-Identifier: MIT
#include "bus/guard_codec.h"

#include <QDBusArgument>
#include <QDateTime>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "guard/name_text.h"

namespace bus {
namespace {

constexpr std::array kStateKinds{guard::Status::Kind::None, guard::Status::Kind::Active,
                                 guard::Status::Kind::Interrupted,
                                 guard::Status::Kind::NotInterrupted, guard::Status::Kind::Blind};
constexpr std::array kCauses{guard::HangUpCause::Unauthorized, guard::HangUpCause::Scheduled,
                             guard::HangUpCause::Requested};
constexpr std::array kListProblems{guard::ListProblem::None, guard::ListProblem::Missing,
                                   guard::ListProblem::Unreadable, guard::ListProblem::Unsafe,
                                   guard::ListProblem::NotSaved};

const QString kChangedEpisode = QStringLiteral("changed");
const QString kSoon = QStringLiteral("soon");
const QString kMissed = QStringLiteral("missed");
const QString kAccepted = QStringLiteral("accepted");
const QString kRefused = QStringLiteral("refused");
const QString kStartedEpisode = QStringLiteral("started");

// The one value of `values` whose word `keyOf` gives is `key`.
template <typename Value, std::size_t count, typename KeyOf>
std::optional<Value> valueOf(const std::array<Value, count>& values, const QString& key,
                             KeyOf keyOf) {
    for (const Value value : values) {
        if (keyOf(value) == key) return value;
    }
    return std::nullopt;
}

std::vector<std::string> names(const QVariant& value) {
    std::vector<std::string> list;
    for (const QString& name : value.toStringList()) list.push_back(name.toStdString());
    return list;
}

// The entries refused because they were rewritten, only in a report that has some: "changed",
// with what each dialed then and dials now in "dialsBefore" and "dialsAfter".
void addChanges(QVariantMap& map, const std::vector<guard::EntryChange>& changes) {
    if (changes.empty()) return;
    QStringList changed;
    QStringList dialsBefore;
    QStringList dialsAfter;
    for (const guard::EntryChange& change : changes) {
        changed << guard::nameText(change.name);
        dialsBefore << QString::fromStdString(change.dialBefore);
        dialsAfter << QString::fromStdString(change.dialAfter);
    }
    map.insert(QStringLiteral("changed"), changed);
    map.insert(QStringLiteral("dialsBefore"), dialsBefore);
    map.insert(QStringLiteral("dialsAfter"), dialsAfter);
}

std::vector<guard::EntryChange> changesOf(const QVariantMap& map, guard::EntryChange::Since since) {
    const std::vector<std::string> changed = names(map.value(QStringLiteral("changed")));
    const std::vector<std::string> before = names(map.value(QStringLiteral("dialsBefore")));
    const std::vector<std::string> after = names(map.value(QStringLiteral("dialsAfter")));
    std::vector<guard::EntryChange> changes;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        changes.push_back({changed[i], i < before.size() ? before[i] : std::string(),
                           i < after.size() ? after[i] : std::string(), since});
    }
    return changes;
}

// A list of numbers as it stands in a map built here (QList<uint>) or read from the bus (a
// QDBusArgument).
QList<uint> numbers(const QVariant& value) {
    return qdbus_cast<QList<uint>>(value);
}

}  // namespace

QString stateKey(guard::Status::Kind kind) {
    switch (kind) {
        case guard::Status::Kind::None:
            return QStringLiteral("none");
        case guard::Status::Kind::Active:
            return QStringLiteral("active");
        case guard::Status::Kind::Interrupted:
            return QStringLiteral("interrupted");
        case guard::Status::Kind::NotInterrupted:
            return QStringLiteral("not-interrupted");
        case guard::Status::Kind::Blind:
            return QStringLiteral("blind");
    }
    return {};
}

std::optional<guard::Status::Kind> stateKindOf(const QString& key) {
    return valueOf(kStateKinds, key, stateKey);
}

guard::Status statusOf(const QString& state, const QString& name, uint reason) {
    return {stateKindOf(state).value_or(guard::Status::Kind::None), name.toStdString(), reason};
}

QString listSourceKey(guard::AuthorizedList::Kind kind) {
    return kind == guard::AuthorizedList::Kind::Administrator ? QStringLiteral("administrator")
                                                              : QStringLiteral("snapshot");
}

guard::AuthorizedList::Kind listSourceOf(const QString& key) {
    return key == listSourceKey(guard::AuthorizedList::Kind::Administrator)
               ? guard::AuthorizedList::Kind::Administrator
               : guard::AuthorizedList::Kind::Snapshot;
}

QString checkModeKey(guard::Watch::CheckMode mode) {
    return mode == guard::Watch::CheckMode::OnChange ? QStringLiteral("events")
                                                     : QStringLiteral("every-second");
}

std::optional<guard::Watch::CheckMode> checkModeOf(const QString& key) {
    for (const auto mode :
         {guard::Watch::CheckMode::OnChange, guard::Watch::CheckMode::EverySecond})
        if (key == checkModeKey(mode)) return mode;
    return std::nullopt;
}

QVariantMap hangUpMap(const guard::HangUpReport& report,
                      std::optional<record::Episode::Step> episode) {
    QStringList notHungUp;
    QStringList reasons;
    QList<uint> reasonCodes;
    for (const guard::HangUpFailure& failure : report.failed) {
        notHungUp << guard::nameText(failure.name);
        reasons << guard::resultText(failure.result);
        reasonCodes << failure.result;
    }
    const QString episodeKey = !episode                                     ? QString()
                               : *episode == record::Episode::Step::Changed ? kChangedEpisode
                                                                            : kStartedEpisode;
    QVariantMap map{
        {QStringLiteral("at"), QVariant::fromValue(report.at.toMSecsSinceEpoch())},
        {QStringLiteral("cause"), guard::hangUpCauseKey(report.cause)},
        {QStringLiteral("late"), report.late},
        {QStringLiteral("interrupted"), report.interrupted()},
        {QStringLiteral("unauthorized"), guard::nameTexts(report.unauthorized)},
        {QStringLiteral("found"), guard::nameTexts(report.found)},
        {QStringLiteral("hungUp"), guard::nameTexts(report.hungUp)},
        {QStringLiteral("notHungUp"), notHungUp},
        {QStringLiteral("pending"), guard::nameTexts(report.pending)},
        {QStringLiteral("reasons"), reasons},
        {QStringLiteral("reasonCodes"), QVariant::fromValue(reasonCodes)},
        {QStringLiteral("listResult"), QVariant::fromValue(uint(report.listResult))},
        {QStringLiteral("listProblem"), guard::listProblemKey(report.listProblem)},
        {QStringLiteral("episode"), episodeKey},
    };
    addChanges(map, report.changed);
    return map;
}

guard::HangUpReport hangUpReportOf(const QVariantMap& map, guard::EntryChange::Since since) {
    guard::HangUpReport report;
    report.at = QDateTime::fromMSecsSinceEpoch(map.value(QStringLiteral("at")).toLongLong());
    report.cause =
        valueOf(kCauses, map.value(QStringLiteral("cause")).toString(), guard::hangUpCauseKey)
            .value_or(guard::HangUpCause::Unauthorized);
    report.late = map.value(QStringLiteral("late")).toBool();
    report.unauthorized = names(map.value(QStringLiteral("unauthorized")));
    report.found = names(map.value(QStringLiteral("found")));
    report.hungUp = names(map.value(QStringLiteral("hungUp")));
    report.pending = names(map.value(QStringLiteral("pending")));
    report.changed = changesOf(map, since);
    const std::vector<std::string> notHungUp = names(map.value(QStringLiteral("notHungUp")));
    const QList<uint> codes = numbers(map.value(QStringLiteral("reasonCodes")));
    for (std::size_t i = 0; i < notHungUp.size(); ++i)
        report.failed.push_back({notHungUp[i], codes.value(static_cast<qsizetype>(i))});
    report.listResult = map.value(QStringLiteral("listResult")).toUInt();
    report.listProblem = valueOf(kListProblems, map.value(QStringLiteral("listProblem")).toString(),
                                 guard::listProblemKey)
                             .value_or(guard::ListProblem::None);
    return report;
}

std::optional<record::Episode::Step> hangUpEpisodeOf(const QVariantMap& map) {
    const QString episode = map.value(QStringLiteral("episode")).toString();
    if (episode.isEmpty()) return std::nullopt;
    return episode == kChangedEpisode ? record::Episode::Step::Changed
                                      : record::Episode::Step::Started;
}

QString troubleKey(Trouble trouble) {
    return trouble == Trouble::Blind ? QStringLiteral("blind") : QStringLiteral("hang-up-failure");
}

std::optional<Trouble> troubleOf(const QString& key) {
    return valueOf(std::array{Trouble::HangUpFailure, Trouble::Blind}, key, troubleKey);
}

PowerOffSignal powerOffSignal(const guard::PowerOffReport& report) {
    if (report.missed) return {kMissed, report.time, QString()};
    if (report.accepted) return {kAccepted, report.time, QString()};
    return {kRefused, report.time,
            report.detail.isEmpty() ? guard::powerOffReason(report.error) : report.detail};
}

PowerOffSignal powerOffSoonSignal(const QString& time) {
    return {kSoon, time, QString()};
}

std::optional<guard::PowerOffReport> powerOffReportOf(const PowerOffSignal& signal) {
    const bool refused = signal.kind == kRefused;
    if (!refused && signal.kind != kAccepted && signal.kind != kMissed) return std::nullopt;
    guard::PowerOffReport report;
    report.time = signal.time;
    report.accepted = signal.kind == kAccepted;
    report.missed = signal.kind == kMissed;
    if (refused) report.detail = signal.detail;
    return report;
}

}  // namespace bus
