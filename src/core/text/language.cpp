// SPDX-License-Identifier: MIT
#include "text/language.h"

#include <QFile>
#include <QLocale>

namespace desktop {
namespace {

constexpr char kOwnLanguage[] = "it";
constexpr char kFirstTranslation[] = "en";

// "en-GB" and "en_GB" are English, "C" and "POSIX" the program's own.
QString languageOf(const QString& preference) {
    const QString language = preference.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    return language == QLatin1String("c") || language == QLatin1String("posix")
               ? QLatin1String(kOwnLanguage)
               : language;
}

bool carried(const QString& language) {
    return QFile::exists(
        QStringLiteral("%1/dialsentry_%2.qm").arg(QLatin1String(Language::kCatalogues), language));
}

}  // namespace

Language::Language(const QStringList& preferred) {
    for (const QString& preference : preferred) {
        const QString language = languageOf(preference);
        if (language == QLatin1String(kOwnLanguage)) return;
        if (carried(language)) {
            translation_ = language;
            break;
        }
    }
    if (translation_.isEmpty() && !preferred.isEmpty()) translation_ = kFirstTranslation;
    if (!translator_.load(QStringLiteral("dialsentry_") + translation_,
                          QLatin1String(kCatalogues))) {
        translation_.clear();
    }
}

QStringList Language::userPreferences() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C) return {QStringLiteral("C")};
    return system.uiLanguages();
}

void Language::install() {
    if (!translation_.isEmpty()) QCoreApplication::installTranslator(&translator_);
}

}  // namespace desktop
