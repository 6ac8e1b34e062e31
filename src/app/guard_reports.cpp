// SPDX-License-Identifier: MIT
#include "app/guard_reports.h"

#include "platform/power.h"
#include "platform/ras.h"

namespace app {
namespace {

QStringList names(const std::vector<std::string>& list) {
    QStringList shown;
    for (const std::string& name : list) shown << QString::fromStdString(name);
    return shown;
}

QList<record::HangUpFailure> failures(const guard::HangUpReport& report) {
    QList<record::HangUpFailure> list;
    for (const guard::HangUpFailure& failure : report.failed) {
        list.append(
            {QString::fromStdString(failure.name), GuardReports::hangUpReason(failure.result)});
    }
    return list;
}

QTime timeOf(const QString& timeText) {
    return QTime::fromString(timeText, QStringLiteral("HH:mm"));
}

}  // namespace

GuardReports::GuardReports(guard::Watch& watch, record::EventLog& log,
                           desktop::DesktopNotifier& notifier, QString backend)
    : log_(log), notifier_(notifier), backend_(std::move(backend)) {
    connect(&watch, &guard::Watch::snapshotTaken, this, &GuardReports::started);
    connect(&watch, &guard::Watch::hungUp, this, &GuardReports::hungUp);
    connect(&watch, &guard::Watch::powerOff, this, &GuardReports::powerOff);
    connect(&watch, &guard::Watch::powerOffSoon, this, &GuardReports::powerOffSoon);
}

QString GuardReports::hangUpReason(std::uint32_t result) {
    switch (result) {
        case platform::kRasAccessDenied:
            return QStringLiteral("accesso negato");
        case platform::kRasServiceUnavailable:
            return QStringLiteral("servizio non disponibile");
        default:
            return QStringLiteral("errore %1").arg(result);
    }
}

QString GuardReports::powerOffReason(std::uint32_t error) {
    switch (error) {
        case platform::kErrorAccessDenied:
            return QStringLiteral("rifiutato dal sistema");
        case platform::kErrorPrivilegeNotHeld:
            return QStringLiteral("privilegio di spegnimento non attivo");
        case platform::kErrorServiceNotActive:
            return QStringLiteral("servizio di spegnimento non disponibile");
        default:
            return QStringLiteral("errore %1").arg(error);
    }
}

void GuardReports::started(const QString& file, int entryCount) {
    log_.started(backend_, file, entryCount);
}

void GuardReports::hungUp(const guard::HangUpReport& report) {
    const QList<record::HangUpFailure> failed = failures(report);
    if (report.cause == guard::HangUpCause::Scheduled) {
        log_.scheduledHangUp(names(report.found), names(report.hungUp), failed);
    } else if (report.interrupted()) {
        log_.hungUp(names(report.found), names(report.hungUp));
    } else {
        log_.hangUpFailed(names(report.found), failed);
    }
    if (!report.hungUp.empty()) notifier_.connectionHungUp(names(report.hungUp));
    if (!failed.isEmpty()) {
        QStringList notDown;
        for (const record::HangUpFailure& failure : failed) notDown << failure.name;
        notifier_.hangUpFailed(notDown, failed.front().reason);
    }
}

void GuardReports::powerOff(const guard::PowerOffReport& report) {
    log_.powerOffRequested(timeOf(report.time), report.accepted,
                           report.accepted ? QString() : powerOffReason(report.error));
}

void GuardReports::powerOffSoon(const QString& time) {
    notifier_.powerOffSoon(timeOf(time));
}

}  // namespace app
