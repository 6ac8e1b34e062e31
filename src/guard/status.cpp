// SPDX-License-Identifier: MIT
#include "guard/status.h"

#include "platform/ras.h"

namespace guard {

QString statusCaption(const Status& status) {
    switch (status.kind) {
        case Status::Kind::None:
            return QStringLiteral("Nessuna connessione attiva");
        case Status::Kind::Active:
            return QStringLiteral("Connessione attiva: ") + QString::fromStdString(status.name);
        case Status::Kind::Interrupted:
            return QStringLiteral("CONNESSIONE INTERROTTA!");
        case Status::Kind::NotInterrupted:
            return QStringLiteral("CONNESSIONE NON INTERROTTA!");
        case Status::Kind::Blind:
            return QStringLiteral("CONNESSIONI NON VERIFICABILI!");
    }
    return {};
}

QString resultText(std::uint32_t result) {
    switch (result) {
        case platform::kRasAccessDenied:
            return QStringLiteral("accesso negato");
        case platform::kRasServiceUnavailable:
            return QStringLiteral("servizio non disponibile");
        case platform::kRasStillActive:
            return QStringLiteral("ancora attiva dopo la richiesta di interruzione");
        case platform::kRasProcessesHidden:
            return QStringLiteral("i processi degli altri utenti sono nascosti (hidepid)");
        case platform::kRasProcessesUnreadable:
            return QStringLiteral("impossibile leggere l'elenco dei processi");
        case platform::kRasUnaccountedLink:
            return QStringLiteral("un collegamento ppp attivo non appartiene a nessun pppd visibile");
        default:
            return QStringLiteral("errore %1").arg(result);
    }
}

}  // namespace guard
