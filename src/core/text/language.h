// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace desktop {

// The language of the program's texts. Italian is the program's own: the C and POSIX locales and
// every Italian one get it as written. English is its first translation, and the one every other
// language gets, since it is what most people read. The user's preferences ($LANGUAGE, then
// $LC_ALL, $LC_MESSAGES and $LANG) are followed in order: "de:it" gets Italian, "de:fr" English.
class Language {
  public:
    // The catalogues the program carries, as "<folder>/dialsentry_<language>.qm".
    static constexpr char kCatalogues[] = ":/i18n";

    // Chooses for the given preferences, most wanted first, as QLocale::uiLanguages() gives them.
    explicit Language(const QStringList& preferred);
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    // The user's preferences, from the environment. The C locale is the program's own language
    // whatever $LANGUAGE says, as for gettext.
    static QStringList userPreferences();

    // The chosen catalogue's language ("en"), or empty for the program's own.
    const QString& translation() const { return translation_; }
    // Lets the running application's texts come in this language; once for each application.
    void install();

  private:
    QString translation_;
    QTranslator translator_;
};

}  // namespace desktop
