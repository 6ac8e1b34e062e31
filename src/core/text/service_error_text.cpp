// SPDX-License-Identifier: MIT
#include "text/service_error_text.h"

#include <QCoreApplication>

namespace view {
namespace {

const char* const kContext = "view::ServiceErrorText";

// The service's own names first, then those of the bus that a call of the service can meet.
struct KnownError {
    const char* name;
    const char* text;
};

constexpr KnownError kKnown[] = {
    {"it.quorvel.Dialsentry1.Error.NotAuthorized",
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "operazione non autorizzata")},
    {"it.quorvel.Dialsentry1.Error.AuthorizationUnavailable",
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "polkit non risponde, l'autorizzazione non può essere chiesta")},
    {"it.quorvel.Dialsentry1.Error.InvalidTime",
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "orario non valido (usare HH:MM)")},
    {"it.quorvel.Dialsentry1.Error.PhonebookEmpty",
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "la rubrica non ha voci: resta l'istantanea precedente")},
    {"it.quorvel.Dialsentry1.Error.SnapshotNotSaved",
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "istantanea non salvata: resta quella precedente")},
    {"it.quorvel.Dialsentry1.Error.AdministratorsList",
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
    if (errorName == QLatin1String("it.quorvel.Dialsentry1.Error.AdministratorsList")) {
        return QCoreApplication::translate(
            "view::ServiceErrorText",
            "l'elenco del servizio è dell'amministratore, che solo lo cambia");
    }
    if (errorName == QLatin1String("it.quorvel.Dialsentry1.Error.NotAuthorized")) {
        return QCoreApplication::translate(
            "view::ServiceErrorText",
            "il servizio non lo consente senza l'autenticazione richiesta");
    }
    if (errorName == QLatin1String("it.quorvel.Dialsentry1.Error.InvalidName"))
        return QCoreApplication::translate("view::ServiceErrorText",
                                           "il nome non può essere una riga dell'elenco");
    return serviceErrorText(errorName, detail);
}

}  // namespace view
