// SPDX-License-Identifier: MIT
// The kinds of told facts: each key is its own and none is a record's event key, each notice
// has its words, and a fact's fields fill its texts once, whatever they hold.

#include "record/fact_kind.h"

#include <gtest/gtest.h>

#include <QSet>

#include "record/event_kind.h"

namespace {

TEST(FactKind, EachKeyIsItsOwnAndNoEventsKey) {
    QSet<QString> keys;
    for (const record::FactKind& kind : record::factKinds()) {
        const QString key = QLatin1String(kind.key);
        EXPECT_FALSE(key.isEmpty());
        EXPECT_FALSE(keys.contains(key)) << kind.key;
        keys.insert(key);
        EXPECT_EQ(record::eventKindOf(key), std::nullopt) << kind.key;
        EXPECT_EQ(record::factKindOf(key), &kind) << kind.key;
        // A notice is headed and filed under a topic; a recorded kind is named in the history.
        EXPECT_TRUE(!kind.body || kind.summary) << kind.key;
        EXPECT_TRUE(!kind.summary || kind.topic) << kind.key;
        EXPECT_TRUE(!kind.record || kind.historyName) << kind.key;
    }
    EXPECT_EQ(record::factKindOf(QStringLiteral("power-off-soon ")), nullptr);
    EXPECT_EQ(record::factKindOf(QString()), nullptr);
}

constexpr record::FactKind kMessage{
    "sms", {"sender", "text"}, 5, "SMS da «%1»: %2", "SMS", "sms", "Da %1", "%2 (%3)", false};

TEST(FactKind, FieldsFillTheirPlacesOnceAndNothingElse) {
    struct Case {
        const char* name;
        QVariantMap fields;
        const char* text;
        QString filled;
    };
    const Case cases[] = {
        {"in order",
         {{"sender", "+39 333"}, {"text", "ciao"}},
         "SMS da «%1»: %2",
         "SMS da «+39 333»: ciao"},
        {"out of order", {{"sender", "a"}, {"text", "b"}}, "%2 %1 %2", "b a b"},
        {"a field's own place stays", {{"sender", "%2"}, {"text", "%1"}}, "%1|%2", "%2|%1"},
        {"a place no field names stays", {{"sender", "a"}}, "%1 %3 %", "a %3 %"},
        {"a missing field is empty", {}, "[%1][%2]", "[][]"},
        {"no places", {{"sender", "a"}}, "testo", "testo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record::factText(kMessage, {QStringLiteral("sms"), c.fields},
                                   QString::fromUtf8(c.text)),
                  c.filled)
            << c.name;
    }
}

TEST(FactKind, AFieldIsRecordedUnderItsUpperCaseName) {
    EXPECT_EQ(record::factFieldName("time"), QByteArray("DIALSENTRY_TIME"));
    EXPECT_EQ(record::factFieldName("sender-number"), QByteArray("DIALSENTRY_SENDER_NUMBER"));
}

}  // namespace
