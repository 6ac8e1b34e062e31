// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace view {

// What a client of the service says of one of its errors: its own words for each error name, in
// the user's language, never the service's message, which is an English detail for logs. A name
// it does not know is shown with the service's detail. The window and dialsentryctl say the same.
QString serviceErrorText(const QString& errorName, const QString& detail);

// The same for a refused Authorize, whose refusals say more than the general words.
QString authorizationErrorText(const QString& errorName, const QString& detail);

}  // namespace view
