// SPDX-License-Identifier: MIT
// What the service writes on the bus reads back as the very fact it wrote: every report of a
// table, with failures, hang-ups still under way and names a person would not type, goes out as
// the service sends it and comes back through a private bus as its clients receive it.

#include "bus/guard_codec.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QTest>
#include <string>

#include "guard/name_text.h"
#include "platform/linux/bus_types.h"
#include "support/private_session_bus.h"

namespace {

using guard::EntryChange;
using guard::HangUpCause;
using guard::HangUpReport;
using record::Episode;

[[maybe_unused]] const ::testing::Environment* const kBus =
    ::testing::AddGlobalTestEnvironment(new testsupport::PrivateSessionBus);

const QString kEchoPath = QStringLiteral("/echo");

// Answers every call with its own arguments, as they arrived.
class Echo final : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        return connection.send(message.createReply(message.arguments()));
    }
};

// `map` as a client receives it: marshalled by one connection, read by another.
QVariantMap throughTheBus(const QVariantMap& map) {
    static Echo echo;
    static const bool registered = [] {
        platform::linux_backend::BusTypes::prepare();  // as the service does, before its bus
        return QDBusConnection::sessionBus().registerVirtualObject(kEchoPath, &echo);
    }();
    EXPECT_TRUE(registered);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), kEchoPath,
                                       QStringLiteral("test.Echo"), QStringLiteral("Echo"));
    call << map;
    QDBusPendingCallWatcher pending(testsupport::privateSessionBus->connection().asyncCall(call));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
    const QDBusMessage reply = pending.reply();
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

// Names from outside: markup, a byte-order mark inside, a right-to-left override, a look-alike
// in Cyrillic, a line break, nothing, and a very long one. A name that starts with a byte-order
// mark is not among them: Qt drops that mark from every string it reads off the bus, before the
// codec sees it.
const std::string kBom =
    "Ca"
    "\xEF\xBB\xBF"
    "sa";
const std::string kMarkup = "<b>Ufficio</b> &amp; <a href=\"x\">link</a>";
const std::string kRightToLeft =
    "\xE2\x80\xAE"
    "exe.txt";
const std::string kLookAlike =
    "\xD0\xA1"
    "asa";  // a Cyrillic Es, then "asa"
const std::string kLineBreak = "Casa\nUfficio";
const std::string kLong(5000, 'n');

QDateTime at(int second) {
    return QDateTime::fromMSecsSinceEpoch(1'767'225'600'123 + qint64(second) * 1000);
}

struct Case {
    const char* name;
    const char* what;
    HangUpReport report;
    std::optional<Episode::Step> episode;
    EntryChange::Since since = EntryChange::Since::Start;
};

void PrintTo(const Case& sent, std::ostream* out) {
    *out << sent.what;
}

std::vector<Case> cases() {
    HangUpReport interrupted;
    interrupted.at = at(1);
    interrupted.unauthorized = {"Intruso"};
    interrupted.found = {"Casa", "Intruso"};
    interrupted.hungUp = {"Casa", "Intruso"};

    HangUpReport failed;
    failed.at = at(2);
    failed.unauthorized = {"Intruso", "Ufficio"};
    failed.found = {"Intruso", "Ufficio", "Casa"};
    failed.hungUp = {"Casa"};
    failed.failed = {{"Intruso", 5}, {"Ufficio", 668}};

    HangUpReport underWay;
    underWay.at = at(3);
    underWay.unauthorized = {"Lenta"};
    underWay.found = {"Lenta", "Casa"};
    underWay.hungUp = {"Casa"};
    underWay.pending = {"Lenta"};

    HangUpReport odd;
    odd.at = at(4);
    odd.unauthorized = {kBom, kMarkup, kRightToLeft, kLookAlike, kLineBreak, "", kLong};
    odd.found = odd.unauthorized;
    odd.hungUp = {kBom, kLookAlike};
    odd.failed = {{kMarkup, 5}, {kRightToLeft, 6}, {"", 7}};
    odd.pending = {kLineBreak, kLong};

    HangUpReport changed;
    changed.at = at(5);
    changed.unauthorized = {"Casa", kBom};
    changed.changed = {{"Casa", "0212345678", "0900666666", EntryChange::Since::KeptSnapshot},
                       {kBom, "", "APN web.example", EntryChange::Since::KeptSnapshot}};
    changed.found = {"Casa", kBom};
    changed.failed = {{"Casa", 5}};
    changed.hungUp = {kBom};

    HangUpReport scheduled;
    scheduled.cause = HangUpCause::Scheduled;
    scheduled.at = at(6);
    scheduled.late = true;
    scheduled.found = {"Casa"};
    scheduled.hungUp = {"Casa"};

    HangUpReport requested;
    requested.cause = HangUpCause::Requested;
    requested.at = at(7);

    HangUpReport unlisted;
    unlisted.at = at(8);
    unlisted.listResult = 610;
    unlisted.listProblem = guard::ListProblem::Unsafe;

    return {
        {"Interrupted", "every connection hung up", interrupted, std::nullopt},
        {"Failed", "failures starting an episode", failed, Episode::Step::Started},
        {"UnderWay", "a hang-up still under way", underWay, std::nullopt},
        {"OddNames", "names a person would not type", odd, Episode::Step::Changed},
        {"Rewritten", "entries rewritten since the kept snapshot", changed, Episode::Step::Started,
         EntryChange::Since::KeptSnapshot},
        {"ScheduledLate", "the scheduled minute, late", scheduled, std::nullopt},
        {"Requested", "asked for, nothing found", requested, std::nullopt},
        {"Unlisted", "the connections could not be listed", unlisted, Episode::Step::Started},
    };
}

class HangUpRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(HangUpRoundTrip, ReadsBackAsWrittenWithItsEpisode) {
    const Case& sent = GetParam();
    const QVariantMap received = throughTheBus(bus::hangUpMap(sent.report, sent.episode));

    const HangUpReport read = bus::hangUpReportOf(received, sent.since);
    // The whole report, then its names one list at a time, to say which went astray.
    EXPECT_TRUE(read == sent.report) << sent.what;
    EXPECT_EQ(read.unauthorized, sent.report.unauthorized);
    EXPECT_EQ(read.found, sent.report.found);
    EXPECT_EQ(read.hungUp, sent.report.hungUp);
    EXPECT_EQ(read.pending, sent.report.pending);
    EXPECT_EQ(read.failed, sent.report.failed);
    EXPECT_EQ(read.changed, sent.report.changed);
    EXPECT_EQ(read.interrupted(), received.value(QStringLiteral("interrupted")).toBool());
    EXPECT_EQ(bus::hangUpEpisodeOf(received), sent.episode);
}

INSTANTIATE_TEST_SUITE_P(Reports, HangUpRoundTrip, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

// The reasons in words stand beside the names they are for, as the record says them.
TEST(HangUpMap, EachFailureHasItsReasonInTheRecordsWords) {
    HangUpReport report;
    report.failed = {{"Intruso", 5}, {kMarkup, 668}};
    const QVariantMap map = throughTheBus(bus::hangUpMap(report));
    EXPECT_EQ(map.value(QStringLiteral("notHungUp")).toStringList(),
              (QStringList{QStringLiteral("Intruso"), guard::nameText(kMarkup)}));
    EXPECT_EQ(map.value(QStringLiteral("reasons")).toStringList(),
              (QStringList{guard::resultText(5), guard::resultText(668)}));
    EXPECT_FALSE(map.value(QStringLiteral("interrupted")).toBool());
}

// A map of a later service, or a hostile one, reads as far as it goes and loses nothing it has.
TEST(HangUpMap, AMapWithMissingOrUnknownValuesReadsAsFarAsItGoes) {
    const QVariantMap map{
        {QStringLiteral("cause"), QStringLiteral("<script>")},
        {QStringLiteral("notHungUp"), QStringList{QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("reasonCodes"), QVariant::fromValue(QList<uint>{5})},
        {QStringLiteral("changed"), QStringList{QStringLiteral("C")}},
        {QStringLiteral("listProblem"), QStringLiteral("on-fire")},
        {QStringLiteral("episode"), QStringLiteral("someday")},
    };
    const HangUpReport read = bus::hangUpReportOf(throughTheBus(map), EntryChange::Since::ListRead);
    EXPECT_EQ(read.cause, HangUpCause::Unauthorized);
    EXPECT_EQ(read.failed, (std::vector<guard::HangUpFailure>{{"A", 5}, {"B", 0}}));
    EXPECT_EQ(read.changed,
              (std::vector<EntryChange>{{"C", "", "", EntryChange::Since::ListRead}}));
    EXPECT_EQ(read.listProblem, guard::ListProblem::None);
    EXPECT_EQ(bus::hangUpEpisodeOf(map), Episode::Step::Started);
    EXPECT_EQ(bus::hangUpEpisodeOf({}), std::nullopt);
}

TEST(StateCodec, EveryStatusReadsBackAsWritten) {
    const std::vector<guard::Status> statuses{
        {guard::Status::Kind::None, "", 0},        {guard::Status::Kind::Active, "Casa", 0},
        {guard::Status::Kind::Active, kBom, 0},    {guard::Status::Kind::Active, kMarkup, 0},
        {guard::Status::Kind::Interrupted, "", 0}, {guard::Status::Kind::NotInterrupted, "", 5},
        {guard::Status::Kind::Blind, "", 668},
    };
    for (const guard::Status& status : statuses) {
        const QString state = bus::stateKey(status.kind);
        EXPECT_EQ(bus::stateKindOf(state), status.kind) << state.toStdString();
        EXPECT_TRUE(bus::statusOf(state, guard::nameText(status.name), status.reason) == status)
            << state.toStdString() << " " << status.name;
    }
    EXPECT_EQ(bus::stateKindOf(QStringLiteral("on-fire")), std::nullopt);
    EXPECT_EQ(bus::statusOf(QStringLiteral("on-fire"), QStringLiteral("Casa"), 3).kind,
              guard::Status::Kind::None);
}

TEST(ListSourceCodec, BothSourcesReadBackAndAnUnknownOneIsASnapshot) {
    for (const auto kind :
         {guard::AuthorizedList::Kind::Snapshot, guard::AuthorizedList::Kind::Administrator})
        EXPECT_EQ(bus::listSourceOf(bus::listSourceKey(kind)), kind);
    EXPECT_EQ(bus::listSourceOf(QStringLiteral("Administrator ")),
              guard::AuthorizedList::Kind::Snapshot);
}

TEST(TroubleCodec, BothTroublesReadBackAndAnUnknownOneIsNone) {
    for (const auto trouble : {bus::Trouble::HangUpFailure, bus::Trouble::Blind})
        EXPECT_EQ(bus::troubleOf(bus::troubleKey(trouble)), trouble);
    EXPECT_NE(bus::troubleKey(bus::Trouble::HangUpFailure), bus::troubleKey(bus::Trouble::Blind));
    EXPECT_EQ(bus::troubleOf(QStringLiteral("fire")), std::nullopt);
}

TEST(PowerOffCodec, EachOutcomeReadsBackAsWritten) {
    // The scheduled time, accepted, the power service's error, its words, missed.
    const std::vector<guard::PowerOffReport> reports{
        {QStringLiteral("23:00"), true, 0, QString(), false},
        {QStringLiteral("23:01"), false, 0, QString(), true},
        {QStringLiteral("23:02"), false, 0, QStringLiteral("<b>inibito</b> da «x»"), false},
    };

    for (const guard::PowerOffReport& report : reports) {
        const bus::PowerOffSignal signal = bus::powerOffSignal(report);
        EXPECT_NE(signal.kind, bus::powerOffSoonSignal(report.time).kind);
        EXPECT_EQ(bus::powerOffReportOf(signal), report) << signal.kind.toStdString();
    }
}

// The bus carries a refusal's reason in words: the power service's number comes back as them.
TEST(PowerOffCodec, ARefusalWithoutDetailComesBackWithItsReasonInWords) {
    const bus::PowerOffSignal signal =
        bus::powerOffSignal({QStringLiteral("23:00"), false, 5, QString(), false});
    EXPECT_EQ(signal.detail, guard::powerOffReason(5));
    const std::optional<guard::PowerOffReport> read = bus::powerOffReportOf(signal);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->accepted || read->missed);
    EXPECT_EQ(read->detail, guard::powerOffReason(5));
}

TEST(PowerOffCodec, TheMinuteBeforeIsNoOutcome) {
    const bus::PowerOffSignal soon = bus::powerOffSoonSignal(QStringLiteral("23:00"));
    EXPECT_EQ(soon.kind, QStringLiteral("soon"));
    EXPECT_EQ(soon.time, QStringLiteral("23:00"));
    EXPECT_EQ(bus::powerOffReportOf(soon), std::nullopt);
    EXPECT_EQ(bus::powerOffReportOf({QStringLiteral("exploded"), {}, {}}), std::nullopt);
}

}  // namespace
