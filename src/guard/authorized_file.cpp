// SPDX-License-Identifier: MIT
#include "guard/authorized_file.h"

namespace guard {

QString writeAuthorizedFile(const QString& path, const std::vector<std::string>& names,
                            LinkInPlace link) {
    QByteArray content;
    // A first name that starts with a byte-order mark would lose it when read back: an empty
    // line, which names nothing, goes first.
    if (!names.empty() && names.front().starts_with("\xEF\xBB\xBF")) content.append("\r\n", 2);
    for (const std::string& name : names) {
        content.append(name.data(), static_cast<qsizetype>(name.size()));
        content.append("\r\n", 2);
    }
    return replaceFile(path, content, link);
}

}  // namespace guard
