// SPDX-License-Identifier: MIT
#include "text/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <algorithm>

namespace desktop {
namespace {

constexpr char kProgram[] = "dialsentry";

const QCommandLineOption kHelp(
    {QStringLiteral("h"), QStringLiteral("help")},
    QString::fromUtf8(QT_TRANSLATE_NOOP("CommandLine", "Mostra questo aiuto ed esce.")));
const QCommandLineOption kVersion(
    {QStringLiteral("v"), QStringLiteral("version")},
    QString::fromUtf8(QT_TRANSLATE_NOOP("CommandLine", "Mostra la versione ed esce.")));
const QCommandLineOption kMinimized(
    QStringLiteral("minimized"),
    QString::fromUtf8(
        QT_TRANSLATE_NOOP("CommandLine",
                          "Si avvia nascosto dietro l'icona nell'area di notifica, per l'avvio "
                          "automatico; senza area di notifica la finestra si apre come sempre.")));

const QCommandLineOption kHistory(
    QStringLiteral("history"),
    QString::fromUtf8(QT_TRANSLATE_NOOP(
        "CommandLine", "Stampa gli ultimi N eventi del registro (100 se N manca) ed esce.")));

const QList<QCommandLineOption> kOptions{kHelp, kVersion, kMinimized, kHistory};

constexpr int kHistoryDefault = 100;

QString optionNames(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names()) {
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    // The count after --history is an argument of its own, so the parser cannot name it.
    if (option.names() == kHistory.names()) names.last() += QStringLiteral(" [N]");
    return names.join(QStringLiteral(", "));
}

// "--history=N" is read as "--history N", as the options of most programs allow.
QStringList withHistoryCountApart(const QStringList& arguments) {
    QStringList apart;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QStringLiteral("--history="))) {
            apart << QStringLiteral("--history") << argument.section(u'=', 1);
        } else {
            apart << argument;
        }
    }
    return apart;
}

// A count of events: decimal digits only, from 1 up.
std::optional<int> countOfEvents(const QString& text) {
    bool number = false;
    const int count = text.toInt(&number);
    const bool digitsOnly =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!number || !digitsOnly || count < 1) return std::nullopt;
    return count;
}

// Written here rather than taken from QCommandLineParser, whose own words are English.
QString helpText() {
    qsizetype width = 0;
    for (const QCommandLineOption& option : kOptions) {
        width = std::max(width, optionNames(option).size());
    }
    QString text = QCoreApplication::translate(
                       "CommandLine",
                       "Uso: %1 [opzioni]\n"
                       "Interrompe ogni connessione di Accesso Remoto non autorizzata.\n\n"
                       "Opzioni:\n")
                       .arg(QLatin1String(kProgram));
    for (const QCommandLineOption& option : kOptions) {
        text += QStringLiteral("  %1  %2\n")
                    .arg(optionNames(option), -static_cast<int>(width))
                    .arg(QCoreApplication::translate("CommandLine", option.description().toUtf8()));
    }
    return text;
}

QString mistake(const QString& what) {
    return QCoreApplication::translate("CommandLine",
                                       "%1: %2\nPer l'elenco delle opzioni: %1 --help\n")
        .arg(QLatin1String(kProgram), what);
}

// The parser found an unknown option or a value after one of ours; its message is English.
QString parseMistake(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return mistake(
            QCoreApplication::translate("CommandLine", "opzione sconosciuta: %1%2")
                .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(u'-') && argument.contains(u'=')) {
            return mistake(
                QCoreApplication::translate("CommandLine", "l'opzione %1 non accetta valori")
                    .arg(argument.section(u'=', 0, 0)));
        }
    }
    return mistake(QCoreApplication::translate("CommandLine", "riga di comando non valida"));
}

}  // namespace

CommandLine::CommandLine(const QStringList& given) {
    const QStringList arguments = withHistoryCountApart(given);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions(kOptions);
    if (!parser.parse(arguments)) {
        exit_ = Exit{kUsageError, parseMistake(parser, arguments)};
        return;
    }
    QStringList positional = parser.positionalArguments();
    std::optional<QString> countText;
    if (parser.isSet(kHistory) && !positional.isEmpty()) countText = positional.takeFirst();

    if (!positional.isEmpty()) {
        exit_ = Exit{kUsageError,
                     mistake(QCoreApplication::translate("CommandLine", "argomento inatteso: %1")
                                 .arg(positional.first()))};
    } else if (countText && !countOfEvents(*countText)) {
        exit_ = Exit{kUsageError,
                     mistake(QCoreApplication::translate(
                                 "CommandLine", "numero di eventi non valido: %1 (da 1 in su)")
                                 .arg(*countText))};
    } else if (parser.isSet(kHelp)) {
        exit_ = Exit{0, helpText()};
    } else if (parser.isSet(kVersion)) {
        exit_ = Exit{0, QStringLiteral("Dialsentry %1\n").arg(QLatin1String(DIALSENTRY_VERSION))};
    }
    startsMinimized_ = parser.isSet(kMinimized);
    if (parser.isSet(kHistory))
        historyCount_ = countText ? countOfEvents(*countText) : kHistoryDefault;
}

QStringList CommandLine::argumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace desktop
