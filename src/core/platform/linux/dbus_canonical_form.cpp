// SPDX-License-Identifier: MIT
#include "platform/linux/dbus_canonical_form.h"

#include <QByteArrayList>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cstdint>

namespace platform::linux_backend {
namespace {

// D-Bus nests at most 32 arrays and 32 structures; anything deeper was not read from the bus.
constexpr int kMaxDepth = 64;

template <typename Integer>
void writeInteger(char tag, Integer value, QByteArray& out) {
    out += tag;
    out += QByteArray::number(value);
    out += ';';
}

}  // namespace

QByteArray DbusCanonicalForm::of(const QVariant& value) {
    QByteArray out;
    write(value, 0, out);
    return out;
}

void DbusCanonicalForm::writeCounted(char tag, const QByteArray& bytes, QByteArray& out) {
    out += tag;
    out += QByteArray::number(bytes.size());
    out += ':';
    out += bytes;
}

void DbusCanonicalForm::write(const QVariant& value, int depth, QByteArray& out) {
    if (depth > kMaxDepth) {
        out += '!';
        return;
    }
    switch (value.userType()) {
        case QMetaType::QString:
            return writeCounted('s', value.toString().toUtf8(), out);
        case QMetaType::Bool:
            out += value.toBool() ? "b1" : "b0";
            return;
        case QMetaType::UChar:
            return writeInteger('y', value.value<uchar>(), out);
        case QMetaType::Short:
            return writeInteger('n', value.value<short>(), out);
        case QMetaType::UShort:
            return writeInteger('q', value.value<ushort>(), out);
        case QMetaType::Int:
            return writeInteger('i', value.toInt(), out);
        case QMetaType::UInt:
            return writeInteger('u', value.toUInt(), out);
        case QMetaType::LongLong:
            return writeInteger('x', value.toLongLong(), out);
        case QMetaType::ULongLong:
            return writeInteger('t', value.toULongLong(), out);
        case QMetaType::Double:
            return writeInteger('d', std::bit_cast<std::uint64_t>(value.toDouble()), out);
        case QMetaType::QByteArray:
            return writeCounted('Y', value.toByteArray(), out);
        case QMetaType::QStringList:
            out += 'A';
            for (const QString& item : value.toStringList()) writeCounted('s', item.toUtf8(), out);
            out += 'e';
            return;
        default:
            break;
    }
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return writeArgument(value.value<QDBusArgument>(), depth, out);
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        out += 'v';
        return write(value.value<QDBusVariant>().variant(), depth + 1, out);
    }
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return writeCounted('o', value.value<QDBusObjectPath>().path().toUtf8(), out);
    if (value.userType() == qMetaTypeId<QDBusSignature>())
        return writeCounted('g', value.value<QDBusSignature>().signature().toUtf8(), out);
    // A file descriptor, or nothing at all: there is no content to tell apart.
    writeCounted('?', QByteArray(value.metaType().name()), out);
}

void DbusCanonicalForm::writeArgument(const QDBusArgument& argument, int depth, QByteArray& out) {
    switch (argument.currentType()) {
        case QDBusArgument::BasicType:
            return write(argument.asVariant(), depth, out);
        case QDBusArgument::VariantType: {
            QDBusVariant inner;
            argument >> inner;
            out += 'v';
            return write(inner.variant(), depth + 1, out);
        }
        case QDBusArgument::ArrayType: {
            if (argument.currentSignature() == QStringLiteral("ay")) {
                QByteArray bytes;
                argument >> bytes;
                return writeCounted('Y', bytes, out);
            }
            return writeArray(argument, depth, out);
        }
        case QDBusArgument::MapType:
            return writeMap(argument, depth, out);
        case QDBusArgument::StructureType:
            return writeStructure(argument, depth, out);
        default:
            out += '!';
            return;
    }
}

// The signature first, so that two empty arrays of different types differ.
void DbusCanonicalForm::writeArray(const QDBusArgument& argument, int depth, QByteArray& out) {
    writeCounted('a', argument.currentSignature().toUtf8(), out);
    argument.beginArray();
    while (!argument.atEnd()) writeArgument(argument, depth + 1, out);
    argument.endArray();
    out += 'e';
}

void DbusCanonicalForm::writeMap(const QDBusArgument& argument, int depth, QByteArray& out) {
    writeCounted('m', argument.currentSignature().toUtf8(), out);
    QByteArrayList entries;
    argument.beginMap();
    while (!argument.atEnd()) {
        QByteArray entry;
        argument.beginMapEntry();
        writeArgument(argument, depth + 1, entry);
        writeArgument(argument, depth + 1, entry);
        argument.endMapEntry();
        entries.push_back(std::move(entry));
    }
    argument.endMap();
    std::sort(entries.begin(), entries.end());
    for (const QByteArray& entry : entries) out += entry;
    out += 'e';
}

void DbusCanonicalForm::writeStructure(const QDBusArgument& argument, int depth, QByteArray& out) {
    out += 'r';
    argument.beginStructure();
    while (!argument.atEnd()) writeArgument(argument, depth + 1, out);
    argument.endStructure();
    out += 'e';
}

}  // namespace platform::linux_backend
