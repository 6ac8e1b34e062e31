#include "guard/authorized_file.h"

#include <QSaveFile>

namespace guard {

QString writeAuthorizedFile(const QString& path, const std::vector<std::string>& names) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    for (const std::string& name : names) {
        file.write(name.data(), static_cast<qint64>(name.size()));
        file.write("\r\n", 2);
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace guard
