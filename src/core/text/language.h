// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace desktop {

// The language of the program's texts. Italian is the program's own: the C and POSIX locales and
// every Italian one get it as written. English is its first translation, and the one every other
// language gets, since it is what most people read. The user's preferences ($LANGUAGE, then
// $LC_ALL, $LC_MESSAGES and $LANG) are followed in order: "de:it" gets Italian, "de:fr" English.
// Qt's own texts (a text field's context menu, the buttons of a message box) come in the same
// language from Qt's catalogue of it, where the machine has one installed; they stay in Qt's
// English otherwise.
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
    // The locale messages are in, as the C library takes it from this environment: $LC_ALL, then
    // $LC_MESSAGES, then $LANG, the first that is set; "C" where none is.
    static QString messagesLocale(const QProcessEnvironment& environment);
    // Whether a locale's name is the C locale's: "C" and "POSIX", with a codeset or a modifier
    // too ("C.UTF-8", which Qt alone would take for the language $LANGUAGE names).
    static bool isCLocale(const QString& locale);

    // The chosen catalogue's language ("en"), or empty for the program's own.
    const QString& translation() const { return translation_; }
    // Whether Qt's own catalogue of the language was found, in Qt's translations folder.
    bool hasQtsTexts() const { return !qtTranslator_.isEmpty(); }
    // Lets the running application's texts come in this language; once for each application.
    void install();

  private:
    QString translation_;
    QTranslator translator_;
    QTranslator qtTranslator_;
};

}  // namespace desktop
