// SPDX-License-Identifier: MIT
#include "text/service_error_text.h"

#include <QCoreApplication>
#include <span>

#include "bus/bus_errors.h"

namespace view {
namespace {

const char* const kContext = "view::ServiceErrorText";

// The bus's own errors that a call of the service can meet, beside the service's (bus_errors.h).
constexpr bus::error::Words kBusErrors[] = {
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
    using Table = std::span<const bus::error::Words>;
    for (const Table known : {Table(bus::error::kWords), Table(kBusErrors)}) {
        for (const bus::error::Words& words : known) {
            if (errorName == QLatin1String(words.name))
                return QCoreApplication::translate(kContext, words.text);
        }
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
    return serviceErrorText(errorName, detail);
}

}  // namespace view
