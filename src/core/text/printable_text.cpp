// SPDX-License-Identifier: MIT
#include "text/printable_text.h"

namespace shell {
namespace {

bool isUnprintable(char32_t character) {
    switch (QChar::category(character)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

QString escaped(char32_t character) {
    if (character <= 0xFFFF) {
        return QStringLiteral("\\u%1").arg(static_cast<uint>(character), 4, 16, QLatin1Char('0'));
    }
    return QStringLiteral("\\U%1").arg(static_cast<uint>(character), 8, 16, QLatin1Char('0'));
}

}  // namespace

QString printableText(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        // A surrogate without its partner stays a code point of its own, and is escaped.
        const bool pair =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t character =
            pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        if (isUnprintable(character)) {
            shown += escaped(character);
        } else {
            shown += text.mid(at, length);
        }
        at += length;
    }
    return shown;
}

}  // namespace shell
