// SPDX-License-Identifier: MIT
// The clients' words for the service's errors: each name its own text, in the user's language,
// and never the service's English detail for a name they know.

#include "text/service_error_text.h"

#include <gtest/gtest.h>

#include "text/language.h"

namespace {

struct ErrorCase {
    const char* name;
    const char* italian;
    const char* english;
};

const ErrorCase kCases[] = {
    {"it.quorvel.Dialsentry1.Error.NotAuthorized", "operazione non autorizzata",
     "operation not authorized"},
    {"it.quorvel.Dialsentry1.Error.AuthorizationUnavailable",
     "polkit non risponde, l'autorizzazione non può essere chiesta",
     "polkit does not answer, so no authorization can be asked for"},
    {"it.quorvel.Dialsentry1.Error.InvalidTime", "orario non valido (usare HH:MM)",
     "invalid time (use HH:MM)"},
    {"it.quorvel.Dialsentry1.Error.PhonebookEmpty",
     "la rubrica non ha voci: resta l'istantanea precedente",
     "the phonebook has no entries: the earlier snapshot stays"},
    {"it.quorvel.Dialsentry1.Error.SnapshotNotSaved",
     "istantanea non salvata: resta quella precedente",
     "snapshot not saved: the earlier one stays"},
    {"it.quorvel.Dialsentry1.Error.AdministratorsList",
     "è in vigore l'elenco dell'amministratore: l'istantanea non si usa",
     "the administrator's list is in force: the snapshot is not used"},
    {"org.freedesktop.DBus.Error.AccessDenied", "il bus di sistema nega la chiamata",
     "the system bus refuses the call"},
    {"org.freedesktop.DBus.Error.ServiceUnknown", "il servizio dialsentryd non è attivo",
     "the dialsentryd service is not running"},
    {"org.freedesktop.DBus.Error.UnknownMethod",
     "il servizio dialsentryd in esecuzione non offre questa operazione",
     "the running dialsentryd service does not offer this operation"},
};

const QString kDetail = QStringLiteral("Not authorized: polkit refuses the action x");

TEST(ServiceErrorText, EachNameHasItsOwnItalianText) {
    for (const ErrorCase& error : kCases) {
        EXPECT_EQ(view::serviceErrorText(QLatin1String(error.name), kDetail),
                  QString::fromUtf8(error.italian))
            << error.name;
    }
}

TEST(ServiceErrorText, EachNameHasItsOwnEnglishText) {
    desktop::Language english({QStringLiteral("en-US")});
    english.install();
    for (const ErrorCase& error : kCases) {
        EXPECT_EQ(view::serviceErrorText(QLatin1String(error.name), kDetail),
                  QString::fromUtf8(error.english))
            << error.name;
    }
}

TEST(ServiceErrorText, AnUnknownNameIsShownWithTheServicesDetail) {
    EXPECT_EQ(view::serviceErrorText(QStringLiteral("it.quorvel.Dialsentry1.Error.Later"),
                                     QStringLiteral("something new")),
              "errore del servizio it.quorvel.Dialsentry1.Error.Later: something new");
}

}  // namespace
