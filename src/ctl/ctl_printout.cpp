// SPDX-License-Identifier: MIT
#include "ctl_printout.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "bus/guard_codec.h"
#include "guard/name_text.h"
#include "text/printable_text.h"

namespace ctl {
namespace {

QString printable(const QString& text) {
    return shell::printableText(text);
}

QString namesText(const QStringList& names) {
    if (names.isEmpty()) return QCoreApplication::translate("ctl", "nessuna");
    QStringList shown;
    for (const QString& name : names) shown << QStringLiteral("«%1»").arg(printable(name));
    return shown.join(QStringLiteral(", "));
}

// A property that holds a map comes as a QDBusArgument; one the service does not have is empty.
QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value);
    return value.toMap();
}

// What each authorized entry dials: AuthorizedDials as a map from name to what it dials, or a
// list beside AuthorizedNames. Nothing where the service does not tell it.
std::optional<QMap<QString, QString>> dialsOf(const QVariantMap& properties) {
    const auto found = properties.constFind(QStringLiteral("AuthorizedDials"));
    if (found == properties.constEnd()) return std::nullopt;
    QMap<QString, QString> dials;
    if (found->metaType() == QMetaType::fromType<QStringList>()) {
        const QStringList names =
            properties.value(QStringLiteral("AuthorizedNames")).toStringList();
        const QStringList values = found->toStringList();
        for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
            dials.insert(names[i], values[i]);
        return dials;
    }
    const QVariantMap map = mapOf(*found);
    for (auto dial = map.cbegin(); dial != map.cend(); ++dial) {
        QVariant value = dial.value();
        if (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        dials.insert(dial.key(), value.metaType() == QMetaType::fromType<QStringList>()
                                     ? value.toStringList().join(QStringLiteral(", "))
                                     : value.toString());
    }
    return dials;
}

QString stateText(const QVariantMap& properties) {
    const QString state = properties.value(QStringLiteral("State")).toString();
    const QString name = printable(properties.value(QStringLiteral("StateName")).toString());
    const QString reason =
        printable(properties.value(QStringLiteral("StateReasonText")).toString());
    const std::optional<guard::Status::Kind> kind = bus::stateKindOf(state);
    if (!kind) return printable(state);
    switch (*kind) {
        case guard::Status::Kind::None:
            return QCoreApplication::translate("ctl", "nessuna connessione attiva");
        case guard::Status::Kind::Active:
            return QCoreApplication::translate("ctl", "connessione attiva: «%1»").arg(name);
        case guard::Status::Kind::Interrupted:
            return QCoreApplication::translate("ctl", "connessione interrotta");
        case guard::Status::Kind::NotInterrupted:
            return QCoreApplication::translate("ctl", "connessione non interrotta: %1").arg(reason);
        case guard::Status::Kind::Blind:
            return QCoreApplication::translate("ctl", "connessioni non verificabili: %1")
                .arg(reason);
    }
    return printable(state);
}

// A service older than the property gives none: said as unknown, as anything else it says.
QString checkModeText(const QVariantMap& properties) {
    const QString key = properties.value(QStringLiteral("CheckMode")).toString();
    const std::optional<guard::Watch::CheckMode> mode = bus::checkModeOf(key);
    if (!mode) return QCoreApplication::translate("ctl", "sconosciuti (%1)").arg(printable(key));
    return *mode == guard::Watch::CheckMode::OnChange
               ? QCoreApplication::translate("ctl", "a ogni cambiamento segnalato")
               : QCoreApplication::translate("ctl", "ogni secondo");
}

QString listSourceText(const QVariantMap& properties) {
    const QString source = properties.value(QStringLiteral("ListSource")).toString();
    const QString file = printable(properties.value(QStringLiteral("ListFile")).toString());
    const QString problem = properties.value(QStringLiteral("ListProblem")).toString();
    const QString origin =
        bus::listSourceOf(source) == guard::AuthorizedList::Kind::Administrator
            ? QCoreApplication::translate("ctl", "elenco dell'amministratore %1").arg(file)
            : QCoreApplication::translate("ctl", "istantanea del servizio %1").arg(file);
    if (problem == QLatin1String("ok")) return origin;
    const QString why = problem == QLatin1String("missing")
                            ? QCoreApplication::translate("ctl", "non esiste")
                        : problem == QLatin1String("unreadable")
                            ? QCoreApplication::translate("ctl", "non leggibile")
                        : problem == QLatin1String("unsafe")
                            ? QCoreApplication::translate("ctl", "modificabile da altri")
                            : printable(problem);
    return QCoreApplication::translate("ctl",
                                       "%1 (inutilizzabile: %2; nessuna connessione è autorizzata)")
        .arg(origin, why);
}

QString lastHangUpText(const QVariantMap& properties) {
    const QVariantMap last = mapOf(properties.value(QStringLiteral("LastHangUp")));
    if (last.isEmpty()) return QCoreApplication::translate("ctl", "nessuna");
    const guard::HangUpReport report = bus::hangUpReportOf(last, guard::EntryChange::Since::Start);
    const QString at = report.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QStringList unauthorized = guard::nameTexts(report.unauthorized);
    const QStringList hungUp = guard::nameTexts(report.hungUp);
    return unauthorized.isEmpty()
               ? QCoreApplication::translate("ctl", "%1, interrotte %2").arg(at, namesText(hungUp))
               : QCoreApplication::translate("ctl", "%1, non autorizzate %2, interrotte %3")
                     .arg(at, namesText(unauthorized), namesText(hungUp));
}

QString scheduleText(const QVariantMap& properties, const char* enabled, const char* time) {
    return properties.value(QLatin1String(enabled)).toBool()
               ? QCoreApplication::translate("ctl", "alle %1")
                     .arg(printable(properties.value(QLatin1String(time)).toString()))
               : QCoreApplication::translate("ctl", "spento");
}

QJsonValue jsonOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        QJsonObject object;
        const QVariantMap map = mapOf(value);
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            object.insert(entry.key(), jsonOf(entry.value()));
        return object;
    }
    if (value.metaType() == QMetaType::fromType<QList<uint>>()) {
        QJsonArray codes;
        for (const uint code : value.value<QList<uint>>()) codes.append(qint64(code));
        return codes;
    }
    return QJsonValue::fromVariant(value);
}

QByteArray document(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

}  // namespace

QString statusText(const QVariantMap& properties) {
    const QList<std::pair<QString, QString>> lines{
        {QCoreApplication::translate("ctl", "Accesso Remoto"),
         printable(properties.value(QStringLiteral("Backend")).toString())},
        {QCoreApplication::translate("ctl", "Controlli"), checkModeText(properties)},
        {QCoreApplication::translate("ctl", "Stato"), stateText(properties)},
        {QCoreApplication::translate("ctl", "Elenco"), listSourceText(properties)},
        {QCoreApplication::translate("ctl", "Connessioni attive"),
         namesText(properties.value(QStringLiteral("ActiveConnections")).toStringList())},
        {QCoreApplication::translate("ctl", "Ultima interruzione"), lastHangUpText(properties)},
        {QCoreApplication::translate("ctl", "Chiusura programmata"),
         scheduleText(properties, "DisconnectEnabled", "DisconnectTime")},
        {QCoreApplication::translate("ctl", "Spegnimento programmato"),
         scheduleText(properties, "ShutdownEnabled", "ShutdownTime")},
    };
    qsizetype width = 0;
    for (const auto& line : lines) width = std::max(width, line.first.size());
    QString text;
    for (const auto& [label, value] : lines)
        text +=
            QStringLiteral("%1  %2\n").arg(label + QLatin1Char(':'), -int(width) - 1).arg(value);
    return text;
}

QByteArray statusJson(const QVariantMap& properties) {
    QJsonObject object;
    for (auto property = properties.cbegin(); property != properties.cend(); ++property)
        object.insert(property.key(), jsonOf(property.value()));
    return document(object);
}

QString listText(const QVariantMap& properties) {
    const QStringList names = properties.value(QStringLiteral("AuthorizedNames")).toStringList();
    if (names.isEmpty())
        return QCoreApplication::translate("ctl", "Nessuna connessione autorizzata.\n");
    const std::optional<QMap<QString, QString>> dials = dialsOf(properties);
    QString text;
    for (const QString& name : names) {
        text += printable(name);
        if (dials && dials->contains(name))
            text +=
                QStringLiteral("\t") +
                QCoreApplication::translate("ctl", "compone %1").arg(printable(dials->value(name)));
        text += QLatin1Char('\n');
    }
    return text;
}

QByteArray listJson(const QVariantMap& properties) {
    const std::optional<QMap<QString, QString>> dials = dialsOf(properties);
    QJsonArray entries;
    for (const QString& name : properties.value(QStringLiteral("AuthorizedNames")).toStringList()) {
        QJsonObject entry{{QStringLiteral("name"), name}};
        entry.insert(QStringLiteral("dials"), dials && dials->contains(name)
                                                  ? QJsonValue(dials->value(name))
                                                  : QJsonValue());
        entries.append(entry);
    }
    return document(
        {{QStringLiteral("listSource"), properties.value(QStringLiteral("ListSource")).toString()},
         {QStringLiteral("listFile"), properties.value(QStringLiteral("ListFile")).toString()},
         {QStringLiteral("listProblem"),
          properties.value(QStringLiteral("ListProblem")).toString()},
         {QStringLiteral("entries"), entries}});
}

QByteArray historyJson(const std::vector<history::HistoryEntry>& entries) {
    QJsonArray events;
    for (const history::HistoryEntry& entry : entries) {
        events.append(QJsonObject{
            {QStringLiteral("time"),
             entry.time.isValid() ? QJsonValue(entry.time.toString(Qt::ISODate)) : QJsonValue()},
            {QStringLiteral("event"), entry.event},
            {QStringLiteral("connections"), QJsonArray::fromStringList(entry.names)},
            {QStringLiteral("reason"), entry.reason},
            {QStringLiteral("message"), entry.message},
        });
    }
    return document({{QStringLiteral("events"), events}});
}

}  // namespace ctl
