// SPDX-License-Identifier: MIT
#include "service_paths.h"

#include <QtGlobal>

namespace service {
namespace {

// Picks each service folder from systemd's variable, using the first colon-separated path if
// absolute ("/a:/b" gives "/a") and the usual folder when it is unset, empty or relative.
QString folderFrom(const char* variable, const QString& usual) {
    const QString given = qEnvironmentVariable(variable).section(QLatin1Char(':'), 0, 0);
    return given.startsWith(QLatin1Char('/')) ? given : usual;
}

}  // namespace

ServicePaths ServicePaths::fromEnvironment() {
    return {folderFrom("CONFIGURATION_DIRECTORY", QStringLiteral("/etc/dialsentry")),
            folderFrom("STATE_DIRECTORY", QStringLiteral("/var/lib/dialsentry"))};
}

}  // namespace service
