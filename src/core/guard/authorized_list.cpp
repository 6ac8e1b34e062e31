// SPDX-License-Identifier: MIT
#include "guard/authorized_list.h"

namespace guard {

QString listProblemText(ListProblem problem) {
    switch (problem) {
        case ListProblem::None:
            return {};
        case ListProblem::Missing:
            return QStringLiteral("il file non esiste");
        case ListProblem::Unreadable:
            return QStringLiteral("il file non si può leggere");
        case ListProblem::Unsafe:
            return QStringLiteral("il file o la sua cartella non sono solo di root");
        case ListProblem::NotSaved:
            return QStringLiteral(
                "la fotografia della rubrica non si è potuta salvare e non c'è un elenco "
                "precedente");
    }
    return {};
}

QString listProblemKey(ListProblem problem) {
    switch (problem) {
        case ListProblem::None:
            return QStringLiteral("ok");
        case ListProblem::Missing:
            return QStringLiteral("missing");
        case ListProblem::Unreadable:
            return QStringLiteral("unreadable");
        case ListProblem::Unsafe:
            return QStringLiteral("unsafe");
        case ListProblem::NotSaved:
            return QStringLiteral("not-saved");
    }
    return {};
}

}  // namespace guard
