// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusMetaType>
#include <QList>
#include <QMetaType>

namespace platform::linux_backend {

// Qt's D-Bus type system makes the signature of a custom type (any type registered with
// qDBusRegisterMetaType, Qt's own QVariantMap and QList<uint> among them) the first time one is
// needed, and keeps the one made last: a thread that reads it while another thread, needing it at
// the same moment, stores its own reads freed bytes. Every connection marshals on two threads:
// the caller's, for what it sends itself, and QtDBus's own, for the signals of the objects it
// exports (the service's HungUp while its PropertiesChanged goes out on the main thread, with the
// same report in it). So every custom type is registered, and its signature made, before the
// program opens any bus; from then on every thread only reads it.
class BusTypes {
  public:
    // Qt's own custom types and every custom type this program's buses carry (the service's
    // reports, NetworkManager's settings, polkit's details); once in a program, before its
    // first bus connection.
    static void prepare();

    // Registers T with QtDBus and makes its signature now.
    template <typename T>
    static void prepare() {
        qDBusRegisterMetaType<T>();
        prepared(QMetaType::fromType<T>());
    }

    // Every type prepared so far, in the order it was.
    static QList<QMetaType> preparedTypes();

  private:
    static void prepared(QMetaType type);
};

}  // namespace platform::linux_backend
