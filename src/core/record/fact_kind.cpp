// SPDX-License-Identifier: MIT
#include "record/fact_kind.h"

#include <QCoreApplication>
#include <algorithm>

#include "record/log_record.h"

namespace record {
namespace {

// A new kind is one line here (and its texts' English in the translations).
constexpr FactKind kKinds[] = {
    // The minute before the scheduled power-off: told, never recorded (the power-off is).
    {guard::fact::kPowerOffSoon,
     {"time"},
     LogRecord::kNotice,
     nullptr,
     nullptr,
     "power-off",
     QT_TRANSLATE_NOOP("GuardNotices", "Spegnimento computer alle %1"),
     QT_TRANSLATE_NOOP("GuardNotices",
                       "Il computer si spegnerà tra un minuto: salvare il lavoro aperto."),
     true},
};

}  // namespace

std::span<const FactKind> factKinds() {
    return kKinds;
}

const FactKind* factKindOf(const QString& key) {
    const auto found =
        std::find_if(std::begin(kKinds), std::end(kKinds),
                     [&](const FactKind& kind) { return key == QLatin1String(kind.key); });
    return found == std::end(kKinds) ? nullptr : found;
}

QString factText(const FactKind& kind, const guard::Fact& fact, const QString& text) {
    // One pass, so that a field's own "%2" (the fact may come from the bus) stays as it is.
    QString filled;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int number = i + 1 < text.size() ? text.at(i + 1).digitValue() : -1;
        const bool named = text.at(i) == u'%' && number >= 1 && number <= int(kind.fields.size()) &&
                           kind.fields[number - 1];
        if (!named) {
            filled += text.at(i);
            continue;
        }
        filled += fact.field(QLatin1String(kind.fields[number - 1]));
        ++i;
    }
    return filled;
}

QByteArray factFieldName(const char* field) {
    return "DIALSENTRY_" + QByteArray(field).toUpper().replace('-', '_');
}

}  // namespace record
