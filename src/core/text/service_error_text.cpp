// SPDX-License-Identifier: MIT
#include "text/service_error_text.h"

#include <QCoreApplication>

#include "bus/bus_errors.h"

namespace view {
namespace {

const char* const kContext = "view::ServiceErrorText";

// The service's own names first, then those of the bus that a call of the service can meet.
struct KnownError {
    const char* name;
    const char* text;
};

constexpr KnownError kKnown[] = {
    {bus::error::kNotAuthorized,
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "operazione non autorizzata")},
    {bus::error::kAuthorizationUnavailable,
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "polkit non risponde, l'autorizzazione non può essere chiesta")},
    {bus::error::kInvalidTime,
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "orario non valido (usare HH:MM)")},
    {bus::error::kPhonebookEmpty,
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "la rubrica non ha voci: resta l'istantanea precedente")},
    {bus::error::kSnapshotNotSaved,
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "istantanea non salvata: resta quella precedente")},
    {bus::error::kAdministratorsList,
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "è in vigore l'elenco dell'amministratore: l'istantanea non si usa")},
    {"org.freedesktop.DBus.Error.AccessDenied",
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "il bus di sistema nega la chiamata")},
    {"org.freedesktop.DBus.Error.NoReply",
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "il servizio non ha risposto")},
    {"org.freedesktop.DBus.Error.Timeout",
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "il servizio non ha risposto")},
    {"org.freedesktop.DBus.Error.ServiceUnknown",
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "il servizio dialsentryd non è attivo")},
    {"org.freedesktop.DBus.Error.NameHasNoOwner",
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "il servizio dialsentryd non è attivo")},
    {"org.freedesktop.DBus.Error.UnknownMethod",
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "il servizio dialsentryd in esecuzione non offre questa operazione")},
};

}  // namespace

QString serviceErrorText(const QString& errorName, const QString& detail) {
    for (const KnownError& known : kKnown) {
        if (errorName == QLatin1String(known.name))
            return QCoreApplication::translate(kContext, known.text);
    }
    return QCoreApplication::translate(kContext, "errore del servizio %1: %2")
        .arg(errorName, detail);
}

QString authorizationErrorText(const QString& errorName, const QString& detail) {
    if (errorName == QLatin1String(bus::error::kAdministratorsList)) {
        return QCoreApplication::translate(
            "view::ServiceErrorText",
            "l'elenco del servizio è dell'amministratore, che solo lo cambia");
    }
    if (errorName == QLatin1String(bus::error::kNotAuthorized)) {
        return QCoreApplication::translate(
            "view::ServiceErrorText",
            "il servizio non lo consente senza l'autenticazione richiesta");
    }
    if (errorName == QLatin1String(bus::error::kInvalidName))
        return QCoreApplication::translate("view::ServiceErrorText",
                                           "il nome non può essere una riga dell'elenco");
    return serviceErrorText(errorName, detail);
}

}  // namespace view
