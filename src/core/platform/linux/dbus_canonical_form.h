// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QVariant>

class QDBusArgument;

namespace platform::linux_backend {

// One byte string for a value read from D-Bus, of whatever type it came: the same value always
// gives the same bytes, and two values that differ in type or content never do (file
// descriptors aside, which have no content to compare and are written by their type alone). Every
// piece is tagged with its type and counted, so no piece can be read as the end of another; a
// dictionary's entries are sorted, so the order the sender chose does not count, while an array
// keeps its order. Nesting deeper than D-Bus allows (64) is cut off with a mark of its own.
class DbusCanonicalForm {
  public:
    static QByteArray of(const QVariant& value);

  private:
    static void write(const QVariant& value, int depth, QByteArray& out);
    static void writeArgument(const QDBusArgument& argument, int depth, QByteArray& out);
    static void writeArray(const QDBusArgument& argument, int depth, QByteArray& out);
    static void writeMap(const QDBusArgument& argument, int depth, QByteArray& out);
    static void writeStructure(const QDBusArgument& argument, int depth, QByteArray& out);
    static void writeCounted(char tag, const QByteArray& bytes, QByteArray& out);
};

}  // namespace platform::linux_backend
