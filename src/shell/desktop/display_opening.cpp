// SPDX-License-Identifier: MIT
#include "desktop/display_opening.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace desktop {
namespace {

// A message as Qt gave it, with copies of the context's texts.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The state of the one DisplayOpening that lives. Messages may come from Qt's own threads.
struct Opening {
    QMutex mutex;
    QtMessageHandler previous = nullptr;  // Qt's own default when none was installed
    QString failure;
    std::function<void()> beforeEnd;
    QList<HeldMessage> held;
};
std::unique_ptr<Opening> current;

// An outside value, shown without the characters that could end or forge a line.
QString shown(const QString& value) {
    QString text = value;
    for (QChar& character : text) {
        if (character.category() == QChar::Other_Control) character = u'?';
    }
    return text;
}

QString variable(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return QCoreApplication::translate("desktop", "%1 non impostata").arg(QLatin1String(name));
    return QStringLiteral("%1=%2").arg(QLatin1String(name), shown(qEnvironmentVariable(name)));
}

void replay(QtMessageHandler handler, const HeldMessage& message) {
    const QMessageLogContext context(
        message.file.isEmpty() ? nullptr : message.file.constData(), message.line,
        message.function.isEmpty() ? nullptr : message.function.constData(),
        message.category.constData());
    handler(message.type, context, message.text);
}

}  // namespace

DisplayOpening::DisplayOpening(QString failure, std::function<void()> beforeEnd) {
    Q_ASSERT(!current);
    current = std::make_unique<Opening>();
    current->failure = std::move(failure);
    current->beforeEnd = std::move(beforeEnd);
    current->previous = qInstallMessageHandler(&DisplayOpening::handle);
}

DisplayOpening::~DisplayOpening() {
    qInstallMessageHandler(current->previous);
    QList<HeldMessage> held;
    {
        const QMutexLocker locker(&current->mutex);
        held.swap(current->held);
    }
    for (const HeldMessage& message : held) replay(current->previous, message);
    current.reset();
}

QString DisplayOpening::failureText() {
    QStringList looked;
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) looked << variable("QT_QPA_PLATFORM");
    looked << variable("DISPLAY");
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) looked << variable("WAYLAND_DISPLAY");
    return QCoreApplication::translate(
               "desktop",
               "dialsentry: impossibile avviare Dialsentry: nessuno schermo "
               "raggiungibile (%1)\n")
        .arg(looked.join(QStringLiteral(", ")));
}

void DisplayOpening::handle(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtFatalMsg) {
        // Qt's reasons stay unsaid: the sentence says what matters, in the user's language.
        current->beforeEnd();
        std::fputs(current->failure.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QMutexLocker locker(&current->mutex);
    current->held.append({type, QByteArray(context.file), context.line,
                          QByteArray(context.function), QByteArray(context.category), message});
}

}  // namespace desktop
