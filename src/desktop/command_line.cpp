// SPDX-License-Identifier: MIT
#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QList>

namespace desktop {
namespace {

// Reads the program's arguments and settles, in the CommandLine constructor, whether the run ends
// at once with a text and a status, starts minimized, or prints recent events. The arguments first
// have the count of --history split off, then go through Qt's parser, and what the parser cannot
// judge is checked by hand. Nothing is printed here: the texts are handed back through exit_. They
// are translated as they are built, so a translator must already be installed for them to appear
// in another language.
constexpr char kProgram[] = "dialsentry";

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Mostra questo aiuto ed esce."));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Mostra la versione ed esce."));
const QCommandLineOption kMinimized(
    QStringLiteral("minimized"),
    QStringLiteral("Si avvia nascosto dietro l'icona nell'area di notifica, per l'avvio "
                   "automatico; senza area di notifica la finestra si apre come sempre."));

const QList<QCommandLineOption> kOptions{kHelp, kVersion, kMinimized};

QString optionNames(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names()) {
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    return names.join(QStringLiteral(", "));
}

// Written here rather than taken from QCommandLineParser, whose own words are English.
QString helpText() {
    qsizetype width = 0;
    for (const QCommandLineOption& option : kOptions) {
        width = std::max(width, optionNames(option).size());
    }
    QString text = QStringLiteral(
                       "Uso: %1 [opzioni]\n"
                       "Interrompe ogni connessione di Accesso Remoto non autorizzata.\n\n"
                       "Opzioni:\n")
                       .arg(QLatin1String(kProgram));
    for (const QCommandLineOption& option : kOptions) {
        text += QStringLiteral("  %1  %2\n")
                    .arg(optionNames(option), -static_cast<int>(width))
                    .arg(option.description());
    }
    return text;
}

QString mistake(const QString& what) {
    return QStringLiteral("%1: %2\nPer l'elenco delle opzioni: %1 --help\n")
        .arg(QLatin1String(kProgram), what);
}

// The parser found an unknown option or a value after one of ours; its message is English.
QString parseMistake(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return mistake(
            QStringLiteral("opzione sconosciuta: %1%2")
                .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(u'-') && argument.contains(u'=')) {
            return mistake(QStringLiteral("l'opzione %1 non accetta valori")
                               .arg(argument.section(u'=', 0, 0)));
        }
    }
    return mistake(QStringLiteral("riga di comando non valida"));
}

}  // namespace

CommandLine::CommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions(kOptions);
    if (!parser.parse(arguments)) {
        exit_ = Exit{kUsageError, parseMistake(parser, arguments)};
    } else if (!parser.positionalArguments().isEmpty()) {
        exit_ = Exit{kUsageError, mistake(QStringLiteral("argomento inatteso: %1")
                                              .arg(parser.positionalArguments().first()))};
    } else if (parser.isSet(kHelp)) {
        exit_ = Exit{0, helpText()};
    } else if (parser.isSet(kVersion)) {
        exit_ = Exit{0, QStringLiteral("Dialsentry %1\n").arg(QLatin1String(DIALSENTRY_VERSION))};
    }
    startsMinimized_ = parser.isSet(kMinimized);
}

QStringList CommandLine::argumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace desktop
