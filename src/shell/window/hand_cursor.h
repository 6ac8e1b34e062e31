// SPDX-License-Identifier: MIT
#pragma once

#include <QCursor>

namespace shell {

// The hand pointer shown over every clickable label and image.
QCursor handCursor();

}  // namespace shell
