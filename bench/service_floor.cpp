// SPDX-License-Identifier: MIT
// The floor under dialsentryd's idle figures: a Qt service that holds a connection to the system
// bus and wakes once a second, doing nothing else. Whatever the service costs beyond this is its
// guard's own.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "service_floor: no system bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    QTimer second;
    second.setInterval(1000);
    QObject::connect(&second, &QTimer::timeout, &app, [] {});
    second.start();
    return QCoreApplication::exec();
}
