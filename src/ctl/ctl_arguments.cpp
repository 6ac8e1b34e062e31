// SPDX-License-Identifier: MIT
#include "ctl_arguments.h"

#include <QCoreApplication>

#include "schedule/time_text.h"
#include "text/printable_text.h"

namespace ctl {
namespace {

using Command = CtlArguments::Command;

CtlArguments mistaken(const QString& text) {
    CtlArguments arguments;
    arguments.mistake = text;
    return arguments;
}

QString shown(const QString& argument) {
    return shell::printableText(argument.left(64));
}

std::optional<Command> commandNamed(const QString& name) {
    if (name == QLatin1String("status")) return Command::Status;
    if (name == QLatin1String("list")) return Command::List;
    if (name == QLatin1String("history")) return Command::History;
    if (name == QLatin1String("schedule")) return Command::Schedule;
    if (ctlActionNamed(name)) return Command::Act;
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) return Command::Help;
    if (name == QLatin1String("--version")) return Command::Version;
    return std::nullopt;
}

// The words after the command: a count for history, which and when for schedule.
CtlArguments withOperands(CtlArguments arguments, const QStringList& operands) {
    const auto tooMany = [&](qsizetype allowed) {
        return operands.size() > allowed
                   ? mistaken(QCoreApplication::translate("ctl", "argomento in più: «%1»")
                                  .arg(shown(operands.value(allowed))))
                   : arguments;
    };
    switch (arguments.command) {
        case Command::History: {
            if (operands.isEmpty()) return arguments;
            bool whole = false;
            const int count = operands.first().toInt(&whole);
            if (!whole || count < 1 || operands.first().startsWith(QLatin1Char('+'))) {
                return mistaken(QCoreApplication::translate(
                                    "ctl", "numero di eventi non valido: «%1» (un intero da 1)")
                                    .arg(shown(operands.first())));
            }
            arguments.historyCount = count;
            return tooMany(1);
        }
        case Command::Schedule: {
            const QString which = operands.value(0);
            if (which != QLatin1String("hang-up") && which != QLatin1String("power-off")) {
                return mistaken(QCoreApplication::translate(
                    "ctl", "schedule vuole hang-up o power-off, poi HH:MM oppure off"));
            }
            arguments.which = which == QLatin1String("hang-up") ? CtlArguments::Which::HangUp
                                                                : CtlArguments::Which::PowerOff;
            const QString when = operands.value(1);
            if (when == QLatin1String("off")) {
                arguments.time.reset();
            } else if (const std::optional<QString> time = schedule::readTimeText(when)) {
                arguments.time = *time;
            } else {
                return mistaken(
                    QCoreApplication::translate("ctl", "orario non valido: «%1» (HH:MM oppure off)")
                        .arg(shown(when)));
            }
            return tooMany(2);
        }
        case Command::Act:
            if (!arguments.action->nameMissing) return tooMany(0);
            if (operands.isEmpty()) {
                return mistaken(QCoreApplication::translate("ctl", arguments.action->nameMissing));
            }
            arguments.name = operands.first();
            return tooMany(1);
        default:
            return tooMany(0);
    }
}

}  // namespace

CtlArguments CtlArguments::read(const QStringList& arguments) {
    QStringList words = arguments.mid(1);
    const bool json = words.removeAll(QStringLiteral("--json")) > 0;
    if (words.isEmpty()) {
        return mistaken(QCoreApplication::translate("ctl", "manca il comando"));
    }
    const std::optional<Command> command = commandNamed(words.first());
    if (!command) {
        return mistaken(QCoreApplication::translate("ctl", "comando sconosciuto: «%1»")
                            .arg(shown(words.first())));
    }
    CtlArguments read;
    read.command = *command;
    read.action = ctlActionNamed(words.first());
    read.json = json;
    read = withOperands(read, words.mid(1));
    if (read.mistake.isEmpty() && read.json && !read.reads()) {
        return mistaken(
            QCoreApplication::translate("ctl", "--json vale solo per status, list e history"));
    }
    return read;
}

}  // namespace ctl
