// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace bus {

// The error names of the service's methods. Each says one case, so that a client shows its own
// words for it, in its own language; the error's message is the English detail. A new error is
// its name here and its line in kWords.
namespace error {
inline constexpr char kNotAuthorized[] = "it.quorvel.Dialsentry1.Error.NotAuthorized";
inline constexpr char kAuthorizationUnavailable[] =
    "it.quorvel.Dialsentry1.Error.AuthorizationUnavailable";
inline constexpr char kInvalidTime[] = "it.quorvel.Dialsentry1.Error.InvalidTime";
inline constexpr char kPhonebookEmpty[] = "it.quorvel.Dialsentry1.Error.PhonebookEmpty";
inline constexpr char kSnapshotNotSaved[] = "it.quorvel.Dialsentry1.Error.SnapshotNotSaved";
inline constexpr char kAdministratorsList[] = "it.quorvel.Dialsentry1.Error.AdministratorsList";
inline constexpr char kInvalidName[] = "it.quorvel.Dialsentry1.Error.InvalidName";

// What a client says of each (text/service_error_text.h), under the "view::ServiceErrorText"
// context of the translations.
struct Words {
    const char* name;
    const char* text;
};
inline constexpr Words kWords[] = {
    {kNotAuthorized, QT_TRANSLATE_NOOP("view::ServiceErrorText", "operazione non autorizzata")},
    {kAuthorizationUnavailable,
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "polkit non risponde, l'autorizzazione non può essere chiesta")},
    {kInvalidTime, QT_TRANSLATE_NOOP("view::ServiceErrorText", "orario non valido (usare HH:MM)")},
    {kPhonebookEmpty, QT_TRANSLATE_NOOP("view::ServiceErrorText",
                                        "la rubrica non ha voci: resta l'istantanea precedente")},
    {kSnapshotNotSaved, QT_TRANSLATE_NOOP("view::ServiceErrorText",
                                          "istantanea non salvata: resta quella precedente")},
    {kAdministratorsList,
     QT_TRANSLATE_NOOP("view::ServiceErrorText",
                       "è in vigore l'elenco dell'amministratore: l'istantanea non si usa")},
    {kInvalidName,
     QT_TRANSLATE_NOOP("view::ServiceErrorText", "il nome non può essere una riga dell'elenco")},
};
}  // namespace error

}  // namespace bus
