// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

namespace shell {

// A control's font by the family it was designed with. Where that family is not installed the
// closest free metric match stands in (Liberation for the Windows faces), so captions keep the
// widths they were laid out for instead of whatever wider face the system would pick.
QFont controlFont(const QString& family, double points, bool bold = false, bool underline = false);

}  // namespace shell
