// SPDX-License-Identifier: MIT
#include "ctl_action.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QStringList>
#include <algorithm>

#include "text/printable_text.h"
#include "text/service_error_text.h"

namespace ctl {
namespace {

using Answer = bus::GuardClient::Answer;

QString names(const QStringList& list) {
    if (list.isEmpty()) return QCoreApplication::translate("ctl", "nessuna");
    QStringList shown;
    for (const QString& name : list)
        shown << QStringLiteral("«%1»").arg(shell::printableText(name));
    return shown.join(QStringLiteral(", "));
}

constexpr CtlAction kActions[] = {
    {"hang-up", nullptr,
     [](bus::GuardClient& service, const QString&) { return service.hangUpAll(); },
     [](const Answer& answer, const QString&) {
         const QVariantMap report = qdbus_cast<QVariantMap>(answer.values.value(0));
         return QCoreApplication::translate("ctl", "Interrotte: %1.\n")
             .arg(names(report.value(QStringLiteral("found")).toStringList()));
     },
     view::serviceErrorText},
    {"reload", nullptr, [](bus::GuardClient& service, const QString&) { return service.reload(); },
     [](const Answer&, const QString&) {
         return QCoreApplication::translate("ctl", "Impostazioni rilette.\n");
     },
     view::serviceErrorText},
    {"snapshot", nullptr,
     [](bus::GuardClient& service, const QString&) { return service.snapshot(); },
     [](const Answer& answer, const QString&) {
         return QCoreApplication::translate("ctl", "Nuova istantanea. Aggiunte: %1. Tolte: %2.\n")
             .arg(names(answer.values.value(0).toStringList()),
                  names(answer.values.value(1).toStringList()));
     },
     view::serviceErrorText},
    // Whether the name can be a line is the service's to say, in its error.
    {"allow", QT_TRANSLATE_NOOP("ctl", "allow vuole il nome di una voce"),
     [](bus::GuardClient& service, const QString& name) { return service.authorize(name); },
     [](const Answer&, const QString& name) {
         return QCoreApplication::translate("ctl",
                                            "«%1» è nell'elenco: la sua prossima connessione è "
                                            "autorizzata.\n")
             .arg(shell::printableText(name));
     },
     view::authorizationErrorText},
};

}  // namespace

const CtlAction* ctlActionNamed(const QString& word) {
    const auto found =
        std::find_if(std::begin(kActions), std::end(kActions),
                     [&](const CtlAction& action) { return word == QLatin1String(action.word); });
    return found == std::end(kActions) ? nullptr : found;
}

QString ctlUsage() {
    return QCoreApplication::translate(
        "ctl",
        "Uso: dialsentryctl [--json] COMANDO\n"
        "Comanda dialsentryd, la guardia delle connessioni di tutto il computer.\n"
        "\n"
        "  status                        lo stato del servizio\n"
        "  list                          le connessioni autorizzate, e cosa compone ciascuna\n"
        "  history [N]                   gli ultimi N eventi del registro (100 senza N)\n"
        "  hang-up                       interrompe ogni connessione attiva\n"
        "  schedule hang-up HH:MM|off    la chiusura programmata delle connessioni\n"
        "  schedule power-off HH:MM|off  lo spegnimento programmato\n"
        "  reload                        rilegge le impostazioni, come SIGHUP\n"
        "  snapshot                      prende di nuovo l'istantanea della rubrica\n"
        "  allow NOME                    autorizza la voce NOME dalla sua prossima connessione\n"
        "  --json                        status, list e history in JSON\n"
        "\n"
        "Stato di uscita: 0 fatto, 1 rifiutato o non riuscito, 2 errore di utilizzo,\n"
        "3 servizio non attivo. Vedere dialsentryctl(1).\n");
}

}  // namespace ctl
