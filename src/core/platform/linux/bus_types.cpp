// SPDX-License-Identifier: MIT
#include "platform/linux/bus_types.h"

#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDate>
#include <QDateTime>
#include <QLine>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTime>
#include <QVariantMap>

namespace platform::linux_backend {
namespace {

QMutex preparedLock;
QList<QMetaType> preparedList;

template <typename... Types>
void prepareAll() {
    (BusTypes::prepare<Types>(), ...);
}

}  // namespace

void BusTypes::prepare() {
    // Those QtDBus registers by itself, on its first use, and marshals as any other.
    prepareAll<QDate, QTime, QDateTime, QRect, QRectF, QSize, QSizeF, QPoint, QPointF, QLine,
               QLineF, QVariantList, QVariantMap, QVariantHash, QList<bool>, QList<short>,
               QList<ushort>, QList<int>, QList<uint>, QList<qlonglong>, QList<qulonglong>,
               QList<double>, QList<QDBusObjectPath>, QList<QDBusSignature>,
               QList<QDBusUnixFileDescriptor>>();
    // This program's own: polkit's details, NetworkManager's settings.
    prepareAll<QMap<QString, QString>, QMap<QString, QVariantMap>>();
}

QList<QMetaType> BusTypes::preparedTypes() {
    const QMutexLocker locked(&preparedLock);
    return preparedList;
}

void BusTypes::prepared(QMetaType type) {
    QDBusMetaType::typeToSignature(type);
    const QMutexLocker locked(&preparedLock);
    if (!preparedList.contains(type)) preparedList.append(type);
}

}  // namespace platform::linux_backend
