// SPDX-License-Identifier: MIT
#pragma once

#include "platform/forms_runtime.h"

namespace platform {

// The forms runtime of the desktop program: Qt's event loop, its message boxes, its folders.
FormsRuntime standardFormsRuntime();

}  // namespace platform
