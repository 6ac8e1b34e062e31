// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <array>
#include <span>

#include "guard/fact.h"

namespace record {

// How one kind of told fact (guard::Fact) is written, read back and shown, all in one place:
// fact_kind.cpp holds a line for each kind, which the record, the history and the desktop's
// notices read. In each text "%1", "%2"... are the fields in the order `fields` names them.
struct FactKind {
    const char* key;                    // the fact's kind, and the record's DIALSENTRY_EVENT
    std::array<const char*, 4> fields;  // each is also DIALSENTRY_<FIELD> in the record
    // The record: its priority (syslog's) and Italian sentence; none for a fact only told.
    int priority;
    const char* record;
    // The history's name of the event, under the "history" context; none for the record's key.
    const char* historyName;
    // The desktop's notice, under the "GuardNotices" context: its topic (the one a later notice
    // of that topic replaces, as DesktopNotifier names it), summary and body; none for no notice.
    const char* topic;
    const char* summary;
    const char* body;
    bool urgent;
};

// Every kind, in no order that matters.
std::span<const FactKind> factKinds();
// None for a kind this version does not know (a later service's).
const FactKind* factKindOf(const QString& key);
// `text` (one of the kind's, already in the language it is shown in) with the fact's fields.
QString factText(const FactKind& kind, const guard::Fact& fact, const QString& text);
// The record's field for `field`: "time" → "DIALSENTRY_TIME".
QByteArray factFieldName(const char* field);

}  // namespace record
