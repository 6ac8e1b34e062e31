// SPDX-License-Identifier: MIT
#include "guard/status.h"

#include <QCoreApplication>

#include "guard/name_text.h"
#include "platform/ras.h"

namespace guard {
namespace {

// The words for a result, in the program's own language; "%1" takes the number of a result that
// has no words of its own.
const char* resultSource(std::uint32_t result) {
    switch (result) {
        case platform::kRasAccessDenied:
            return QT_TRANSLATE_NOOP("guard", "accesso negato");
        case platform::kRasServiceUnavailable:
            return QT_TRANSLATE_NOOP("guard", "servizio non disponibile");
        case platform::kRasStillActive:
            return QT_TRANSLATE_NOOP("guard", "ancora attiva dopo la richiesta di interruzione");
        case platform::kRasProcessesHidden:
            return QT_TRANSLATE_NOOP("guard",
                                     "i processi degli altri utenti sono nascosti (hidepid)");
        case platform::kRasProcessesUnreadable:
            return QT_TRANSLATE_NOOP("guard", "impossibile leggere l'elenco dei processi");
        case platform::kRasUnaccountedLink:
            return QT_TRANSLATE_NOOP("guard",
                                     "un collegamento ppp attivo non appartiene a nessun pppd "
                                     "visibile");
        default:
            return QT_TRANSLATE_NOOP("guard", "errore %1");
    }
}

}  // namespace

QString withNumber(const QString& text, std::uint32_t number) {
    return text.contains(QLatin1String("%1")) ? text.arg(number) : text;
}

QString statusCaption(const Status& status) {
    switch (status.kind) {
        case Status::Kind::None:
            return QCoreApplication::translate("guard", "Nessuna connessione attiva");
        case Status::Kind::Active:
            return QCoreApplication::translate("guard", "Connessione attiva: ") +
                   nameText(status.name);
        case Status::Kind::Interrupted:
            return QCoreApplication::translate("guard", "CONNESSIONE INTERROTTA!");
        case Status::Kind::NotInterrupted:
            return QCoreApplication::translate("guard", "CONNESSIONE NON INTERROTTA!");
        case Status::Kind::Blind:
            return QCoreApplication::translate("guard", "CONNESSIONI NON VERIFICABILI!");
    }
    return {};
}

QString serviceLostCaption() {
    return QCoreApplication::translate("guard", "SERVIZIO DIALSENTRY NON ATTIVO!");
}

QString serviceLostText() {
    return QCoreApplication::translate("guard",
                                       "Il servizio dialsentryd non risponde: le connessioni non "
                                       "sono sorvegliate finché non riparte.");
}

QString resultText(std::uint32_t result) {
    return withNumber(QString::fromUtf8(resultSource(result)), result);
}

QString shownResultText(std::uint32_t result) {
    return withNumber(QCoreApplication::translate("guard", resultSource(result)), result);
}

}  // namespace guard
