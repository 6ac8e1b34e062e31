// SPDX-License-Identifier: MIT
#include "text/language.h"

#include <QFile>
#include <QLibraryInfo>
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

// The first of the preferences that is the program's own language or one it carries; the first
// translation where none is, and the program's own where there are no preferences.
QString chosenLanguage(const QStringList& preferred) {
    for (const QString& preference : preferred) {
        const QString language = languageOf(preference);
        if (language == QLatin1String(kOwnLanguage) || carried(language)) return language;
    }
    return QLatin1String(preferred.isEmpty() ? kOwnLanguage : kFirstTranslation);
}

}  // namespace

Language::Language(const QStringList& preferred) {
    QString language = chosenLanguage(preferred);
    if (language != QLatin1String(kOwnLanguage)) {
        if (translator_.load(QStringLiteral("dialsentry_") + language, QLatin1String(kCatalogues)))
            translation_ = language;
        else
            language = QLatin1String(kOwnLanguage);
    }
    // Without Qt's catalogue, Qt's texts stay in Qt's own English.
    static_cast<void>(qtTranslator_.load(QStringLiteral("qtbase_") + language,
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

QStringList Language::userPreferences() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C ||
        isCLocale(messagesLocale(QProcessEnvironment::systemEnvironment()))) {
        return {QStringLiteral("C")};
    }
    return system.uiLanguages();
}

QString Language::messagesLocale(const QProcessEnvironment& environment) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString locale = environment.value(QLatin1String(name));
        if (!locale.isEmpty()) return locale;
    }
    return QStringLiteral("C");
}

bool Language::isCLocale(const QString& locale) {
    const QString language = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    return language == QLatin1String("C") || language == QLatin1String("POSIX");
}

void Language::install() {
    if (!translation_.isEmpty()) QCoreApplication::installTranslator(&translator_);
    if (hasQtsTexts()) QCoreApplication::installTranslator(&qtTranslator_);
}

}  // namespace desktop
