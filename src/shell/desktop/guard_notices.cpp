// SPDX-License-Identifier: MIT
#include "desktop/guard_notices.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

#include "guard/authorized_file.h"
#include "guard/status.h"
#include "record/fact_kind.h"

namespace desktop {
namespace {

using Topic = DesktopNotifier::Topic;
using Urgency = DesktopNotifier::Urgency;

// A notice about the guard's state is headed as the status line says that state.
QString caption(guard::Status::Kind kind) {
    return guard::statusCaption({kind, {}, 0});
}

QString quotedList(const std::vector<std::string>& names) {
    QStringList quoted;
    for (const std::string& name : names)
        quoted << QStringLiteral("«%1»").arg(QString::fromStdString(name));
    return quoted.join(QStringLiteral(", "));
}

// The names hung up beside the refused ones, each as often as it was found beyond them.
std::vector<std::string> besides(const std::vector<std::string>& names,
                                 std::vector<std::string> refused) {
    std::vector<std::string> others;
    for (const std::string& name : names) {
        const auto same = std::find(refused.begin(), refused.end(), name);
        if (same != refused.end()) {
            refused.erase(same);
        } else {
            others.push_back(name);
        }
    }
    return others;
}

// "Non autorizzata: «A»", the first line of every notice about a refused connection.
QString refusedLine(const guard::HangUpReport& report) {
    return (report.unauthorized.size() == 1
                ? QCoreApplication::translate("GuardNotices", "Non autorizzata: ")
                : QCoreApplication::translate("GuardNotices", "Non autorizzate: ")) +
           quotedList(report.unauthorized);
}

// What a notice says of a rewritten entry, for each time its identity may have been taken.
struct ChangeTexts {
    const char* changed;        // "«%1» modificata dopo ..."
    const char* changedNumber;  // ... and the numbers it dialed and dials
    const char* changedDials;   // ... and what else it dialed and dials
    const char* dialsNow;       // the notice's body, with the dials
    const char* dialsOther;     // the notice's body, without them
};

const ChangeTexts& changeTexts(guard::EntryChange::Since since) {
    static const ChangeTexts start{
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo l'avvio"),
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo l'avvio: numero %2 → %3"),
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo l'avvio: %2 → %3"),
        QT_TRANSLATE_NOOP("GuardNotices",
                          "Ora compone %1 invece di %2: sarà rifiutata fino al prossimo avvio."),
        QT_TRANSLATE_NOOP("GuardNotices",
                          "Compone o esegue altro: sarà rifiutata fino al prossimo avvio."),
    };
    static const ChangeTexts listRead{
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo la lettura dell'elenco"),
        QT_TRANSLATE_NOOP("GuardNotices",
                          "«%1» modificata dopo la lettura dell'elenco: numero %2 → %3"),
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo la lettura dell'elenco: %2 → %3"),
        QT_TRANSLATE_NOOP("GuardNotices",
                          "Ora compone %1 invece di %2: sarà rifiutata finché l'amministratore "
                          "non ricarica l'elenco."),
        QT_TRANSLATE_NOOP("GuardNotices",
                          "Compone o esegue altro: sarà rifiutata finché l'amministratore non "
                          "ricarica l'elenco."),
    };
    static const ChangeTexts keptSnapshot{
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo l'istantanea"),
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo l'istantanea: numero %2 → %3"),
        QT_TRANSLATE_NOOP("GuardNotices", "«%1» modificata dopo l'istantanea: %2 → %3"),
        QT_TRANSLATE_NOOP("GuardNotices",
                          "Ora compone %1 invece di %2: sarà rifiutata finché l'amministratore "
                          "non riprende l'istantanea."),
        QT_TRANSLATE_NOOP("GuardNotices",
                          "Compone o esegue altro: sarà rifiutata finché l'amministratore non "
                          "riprende l'istantanea."),
    };
    switch (since) {
        case guard::EntryChange::Since::Start:
            return start;
        case guard::EntryChange::Since::ListRead:
            return listRead;
        case guard::EntryChange::Since::KeptSnapshot:
            break;
    }
    return keptSnapshot;
}

QString translated(const char* text) {
    return QCoreApplication::translate("GuardNotices", text);
}

// "«Casa» modificata dopo l'avvio: numero *99# → 0900666666", one line for each entry refused
// for its change.
QString changeLines(const guard::HangUpReport& report) {
    QStringList lines;
    for (const guard::EntryChange& change : report.changed) {
        const ChangeTexts& texts = changeTexts(change.since);
        const QString name = QString::fromStdString(change.name);
        if (!change.dialsDiffer()) {
            lines << translated(texts.changed).arg(name);
            continue;
        }
        lines << translated(change.dialsAreNumbers() ? texts.changedNumber : texts.changedDials)
                     .arg(name, QString::fromStdString(change.dialBefore),
                          QString::fromStdString(change.dialAfter));
    }
    return lines.join(u'\n');
}

QString failures(const guard::HangUpReport& report) {
    QStringList lines;
    for (const guard::HangUpFailure& failure : report.failed) {
        lines << QCoreApplication::translate("GuardNotices", "Impossibile interrompere «%1»: %2")
                     .arg(QString::fromStdString(failure.name),
                          guard::shownResultText(failure.result));
    }
    return lines.join(u'\n');
}

// So many buttons fit a notification on the desktops that show them.
constexpr std::size_t kMostAuthorizations = 3;
const QString kAuthorizeKey = QStringLiteral("authorize-%1");

}  // namespace

GuardNotices::~GuardNotices() {
    QObject::disconnect(choices_);
    for (const QMetaObject::Connection& connection : followed_) QObject::disconnect(connection);
}

void GuardNotices::follow(const record::GuardRecorder& recorder) {
    using record::GuardRecorder;
    const auto heard = [this, &recorder](auto signal, auto notice) {
        followed_.push_back(QObject::connect(&recorder, signal, &recorder, notice));
    };
    heard(&GuardRecorder::hungUp, [this](const guard::HangUpReport& report) { hungUp(report); });
    heard(&GuardRecorder::hangUpFailure,
          [this](const guard::HangUpReport& report, record::Episode::Step step) {
              hangUpFailure(report, step);
          });
    heard(&GuardRecorder::blind,
          [this](std::uint32_t reason, record::Episode::Step step) { blind(reason, step); });
    heard(&GuardRecorder::entryChanged,
          [this](const guard::EntryChange& change) { entryChanged(change); });
    heard(&GuardRecorder::powerOff,
          [this](const guard::PowerOffReport& report) { powerOff(report); });
    heard(&GuardRecorder::told, [this](const guard::Fact& fact) { told(fact); });
}

void GuardNotices::offerAuthorization(std::function<void(const std::string& name)> authorize) {
    authorize_ = std::move(authorize);
    QObject::disconnect(choices_);
    choices_ = QObject::connect(&notifier_, &DesktopNotifier::actionInvoked, &notifier_,
                                [this](Topic topic, const QString& key) { chosen(topic, key); });
}

// One "Autorizza «NAME»" for each refused name that can be a line, each once.
QStringList GuardNotices::authorizationActions(const guard::HangUpReport& report) {
    offered_.clear();
    if (!authorize_) return {};
    QStringList actions;
    for (const std::string& name : report.unauthorized) {
        if (offered_.size() == kMostAuthorizations) break;
        if (!guard::canBeAListLine(name) ||
            std::find(offered_.begin(), offered_.end(), name) != offered_.end()) {
            continue;
        }
        actions << kAuthorizeKey.arg(offered_.size())
                << QCoreApplication::translate("GuardNotices", "Autorizza «%1»")
                       .arg(QString::fromStdString(name));
        offered_.push_back(name);
    }
    return actions;
}

void GuardNotices::chosen(Topic topic, const QString& key) {
    if (topic != Topic::HangUp || !authorize_) return;
    for (std::size_t i = 0; i < offered_.size(); ++i) {
        if (key == kAuthorizeKey.arg(i)) {
            authorize_(offered_[i]);
            return;
        }
    }
}

void GuardNotices::authorized(const std::string& name, const QString& failure) {
    const QString shown = QString::fromStdString(name);
    notifier_.show(
        Topic::Authorization,
        failure.isEmpty()
            ? DesktopNotifier::Notice{QCoreApplication::translate("GuardNotices",
                                                                  "Connessione autorizzata"),
                                      QCoreApplication::translate(
                                          "GuardNotices",
                                          "«%1» è nell'elenco: la sua prossima connessione è "
                                          "autorizzata.")
                                          .arg(shown),
                                      Urgency::Normal, QStringLiteral("network")}
            : DesktopNotifier::Notice{
                  QCoreApplication::translate("GuardNotices", "Autorizzazione non riuscita"),
                  QCoreApplication::translate("GuardNotices", "Impossibile autorizzare «%1»: %2")
                      .arg(shown, failure),
                  Urgency::Normal, QStringLiteral("network.error")});
}

void GuardNotices::hungUp(const guard::HangUpReport& report) {
    if (report.cause != guard::HangUpCause::Unauthorized) {
        if (report.hungUp.empty()) return;
        QString body =
            (report.hungUp.size() == 1
                 ? QCoreApplication::translate("GuardNotices", "Connessione interrotta: ")
                 : QCoreApplication::translate("GuardNotices", "Connessioni interrotte: ")) +
            quotedList(report.hungUp);
        if (report.late)
            body += QCoreApplication::translate(
                "GuardNotices", "\nIn ritardo: l'orario è passato senza controllo.");
        notifier_.show(Topic::HangUp,
                       {report.cause == guard::HangUpCause::Scheduled
                            ? QCoreApplication::translate("GuardNotices",
                                                          "Chiusura programmata delle connessioni")
                            : QCoreApplication::translate("GuardNotices",
                                                          "Interruzione di tutte le connessioni"),
                        body, Urgency::Normal, QStringLiteral("network.disconnected")});
        return;
    }
    QString body = refusedLine(report);
    if (!report.changed.empty()) body += u'\n' + changeLines(report);
    const std::vector<std::string> others = besides(report.hungUp, report.unauthorized);
    if (!others.empty()) {
        body += (others.size() == 1
                     ? QCoreApplication::translate("GuardNotices", "\nInterrotta con essa: ")
                     : QCoreApplication::translate("GuardNotices", "\nInterrotte con essa: ")) +
                quotedList(others);
    }
    notifier_.show(Topic::HangUp,
                   {caption(guard::Status::Kind::Interrupted), body, Urgency::Normal,
                    QStringLiteral("network.disconnected"), authorizationActions(report)});
}

void GuardNotices::entryChanged(const guard::EntryChange& change) {
    const ChangeTexts& texts = changeTexts(change.since);
    const QString body = change.dialsDiffer() ? translated(texts.dialsNow)
                                                    .arg(QString::fromStdString(change.dialAfter),
                                                         QString::fromStdString(change.dialBefore))
                                              : translated(texts.dialsOther);
    notifier_.show(
        Topic::EntryChanged,
        {QCoreApplication::translate("GuardNotices", "Connessione autorizzata modificata: «%1»")
             .arg(QString::fromStdString(change.name)),
         body, Urgency::Critical, QStringLiteral("network.error")});
}

void GuardNotices::hangUpFailure(const guard::HangUpReport& report, record::Episode::Step step) {
    const QString body =
        report.cause == guard::HangUpCause::Unauthorized && !report.unauthorized.empty()
            ? refusedLine(report) + u'\n' + failures(report)
            : failures(report);
    episode(Topic::HangUpFailure, step,
            {caption(guard::Status::Kind::NotInterrupted), body, Urgency::Critical,
             QStringLiteral("network.error")});
}

void GuardNotices::blind(std::uint32_t reason, record::Episode::Step step) {
    episode(Topic::Blind, step,
            {caption(guard::Status::Kind::Blind),
             QCoreApplication::translate("GuardNotices",
                                         "Dialsentry non può verificare le connessioni attive: %1.")
                 .arg(guard::shownResultText(reason)),
             Urgency::Critical, QStringLiteral("network.error")});
}

void GuardNotices::episode(Topic topic, record::Episode::Step step,
                           const DesktopNotifier::Notice& notice) {
    switch (step) {
        case record::Episode::Step::Started:
        case record::Episode::Step::Changed:
            notifier_.show(topic, notice);
            return;
        case record::Episode::Step::Ended:
            notifier_.withdraw(topic);
            return;
        case record::Episode::Step::Quiet:
        case record::Episode::Step::Reminder:
            return;
    }
}

void GuardNotices::told(const guard::Fact& fact) {
    const record::FactKind* kind = record::factKindOf(fact.kind);
    if (!kind || !kind->summary) return;
    const auto said = [&](const char* text) {
        return text ? record::factText(*kind, fact, translated(text)) : QString();
    };
    notifier_.show(QLatin1String(kind->topic),
                   {said(kind->summary), said(kind->body),
                    kind->urgent ? Urgency::Critical : Urgency::Normal, QString()});
}

void GuardNotices::powerOff(const guard::PowerOffReport& report) {
    if (report.accepted) return;
    const QString summary =
        QCoreApplication::translate("GuardNotices", "Spegnimento computer alle %1 non eseguito")
            .arg(report.time);
    if (report.missed) {
        notifier_.show(
            Topic::PowerOff,
            {summary,
             QCoreApplication::translate("GuardNotices",
                                         "L'orario è passato mentre il computer era sospeso o "
                                         "l'orologio è stato spostato: lo spegnimento non viene "
                                         "eseguito in ritardo."),
             Urgency::Normal, QString()});
        return;
    }
    const QString reason =
        report.detail.isEmpty() ? guard::shownPowerOffReason(report.error) : report.detail;
    notifier_.show(
        Topic::PowerOff,
        {summary,
         QCoreApplication::translate("GuardNotices", "Il sistema ha rifiutato lo spegnimento: %1")
             .arg(reason),
         Urgency::Critical, QString()});
}

void GuardNotices::serviceLost(bool lost) {
    if (!lost) {
        notifier_.withdraw(Topic::Service);
        return;
    }
    notifier_.show(Topic::Service, {guard::serviceLostCaption(), guard::serviceLostText(),
                                    Urgency::Critical, QStringLiteral("network.error")});
}

}  // namespace desktop
