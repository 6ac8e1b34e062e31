// SPDX-License-Identifier: MIT
#include "platform/linux/mm_bearer_dial.h"

#include <QMetaType>
#include <QString>

namespace platform::linux_backend {
namespace {

std::string textOf(const QVariant& value) {
    return value.metaType().id() == QMetaType::QString ? value.toString().toStdString()
                                                       : std::string();
}

MmBearerDial sectionDial(const QVariantMap& section, bool withApn) {
    return {withApn ? textOf(section.value(QStringLiteral("apn"))) : std::string(),
            textOf(section.value(QStringLiteral("number"))),
            textOf(section.value(QStringLiteral("username")))};
}

}  // namespace

std::optional<MmBearerDial> MmBearerDial::ofProfile(const NmProfileSettings& settings) {
    const QString type =
        settings.value(QStringLiteral("connection")).value(QStringLiteral("type")).toString();
    const bool bluetooth = type == QStringLiteral("bluetooth");
    if (type == QStringLiteral("gsm") || (bluetooth && settings.contains(QStringLiteral("gsm"))))
        return sectionDial(settings.value(QStringLiteral("gsm")), true);
    if (type == QStringLiteral("cdma") || (bluetooth && settings.contains(QStringLiteral("cdma"))))
        return sectionDial(settings.value(QStringLiteral("cdma")), false);
    return std::nullopt;
}

MmBearerDial MmBearerDial::ofBearer(const QVariantMap& properties) {
    return {textOf(properties.value(QStringLiteral("apn"))),
            textOf(properties.value(QStringLiteral("number"))),
            textOf(properties.value(QStringLiteral("user")))};
}

bool MmBearerDial::isDialOf(const MmBearerDial& profile) const {
    return apn == profile.apn && user == profile.user &&
           (number.empty() || number == profile.number);
}

}  // namespace platform::linux_backend
