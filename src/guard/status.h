// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <string>

namespace guard {

// What the last check of the watch found, for the status line and whoever else shows it.
struct Status {
    enum class Kind {
        None,            // no active connection
        Active,          // `name` is the first active connection, and every one is authorized
        Interrupted,     // an unauthorized connection was found, and every connection hung up
        NotInterrupted,  // an unauthorized connection was found, and some hang-up failed
        Blind,           // the active connections could not all be seen: `reason` says why
    };

    Kind kind = Kind::None;
    std::string name;
    // Blind: the service's result that blinded the check. NotInterrupted: the first failure's.
    std::uint32_t reason = 0;

    friend bool operator==(const Status&, const Status&) = default;
};

// The status line's caption for a status, in the program's words.
QString statusCaption(const Status& status);

// What one of the service's results means, in the words of the record and the hover text:
// "accesso negato", "servizio non disponibile", ...
QString resultText(std::uint32_t result);

}  // namespace guard

Q_DECLARE_METATYPE(guard::Status)
