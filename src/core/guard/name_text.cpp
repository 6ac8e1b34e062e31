// SPDX-License-Identifier: MIT
#include "guard/name_text.h"

#include <QStringDecoder>

namespace guard {

QString nameText(const std::string& name) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
}

QStringList nameTexts(const std::vector<std::string>& names) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) texts << nameText(name);
    return texts;
}

}  // namespace guard
