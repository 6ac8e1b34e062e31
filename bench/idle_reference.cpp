// SPDX-License-Identifier: MIT
// The floor under the program's idle CPU figures: what waking once a second costs on this
// machine, measured beside the program.
//
//   idle_reference window   a Qt window of Dialsentry's size, whose one-second timer sets its
//                           label to the text it already shows, as the program's tick does when
//                           nothing has changed
//   idle_reference poll     no Qt: sleeps in poll(2) for a second at a time
#include <poll.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "poll") == 0) {
        for (;;) ::poll(nullptr, 0, 1000);
    }
    if (argc != 2 || std::strcmp(argv[1], "window") != 0) {
        std::fprintf(stderr, "usage: idle_reference window|poll\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString status = QStringLiteral("Nessuna connessione attiva");
    QLabel window(status);
    window.setWindowTitle(QStringLiteral("idle reference"));
    window.setFixedSize(467, 291);
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&] { window.setText(status); });
    tick.start(1000);
    return QApplication::exec();
}
