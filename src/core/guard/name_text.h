// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace guard {

// A connection name's bytes as text, every character kept. QString::fromStdString drops a
// byte-order mark at the start, so that "\uFEFFCasa" would show as "Casa", a name it is not.
QString nameText(const std::string& name);
QStringList nameTexts(const std::vector<std::string>& names);

}  // namespace guard
