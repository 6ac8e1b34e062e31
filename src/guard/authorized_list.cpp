// SPDX-License-Identifier: MIT
#include "guard/authorized_list.h"

namespace guard {

// Puts a ListProblem into words, once as Italian text for people and once as a fixed key for
// records. Neither switch has a default, so a compiler can warn when a new problem lacks its
// words; the last return serves values outside the enum.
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
    }
    return {};
}

}  // namespace guard
