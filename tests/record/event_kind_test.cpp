// SPDX-License-Identifier: MIT
// The record's event keys, written by the record and read back by the history: each kind has a
// key of its own that reads back as that kind.

#include "record/event_kind.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(EventKind, EachKindHasAKeyOfItsOwnThatReadsBackAsIt) {
    QSet<QString> keys;
    for (int number = 0; number <= int(record::kLastEventKind); ++number) {
        const auto kind = record::EventKind(number);
        const QString key = record::eventKey(kind);
        EXPECT_FALSE(key.isEmpty()) << number;
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        EXPECT_EQ(record::eventKindOf(key), kind) << key.toStdString();
    }
}

TEST(EventKind, AKeyOfNoKindReadsAsNone) {
    for (const QString& key : {QString(), QStringLiteral("Hang-up"), QStringLiteral("hang-up "),
                               QStringLiteral("<b>start</b>")})
        EXPECT_EQ(record::eventKindOf(key), std::nullopt) << key.toStdString();
}

}  // namespace
