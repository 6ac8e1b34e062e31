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

// The status line's caption for a status, in the user's language.
QString statusCaption(const Status& status);
// The caption while the machine's guard service is gone, which the window then follows, and what
// that means for the connections.
QString serviceLostCaption();
QString serviceLostText();

// What one of the service's results means: in the program's own words, as the record keeps them
// ("accesso negato", "servizio non disponibile", ...), and in the user's language, as the window
// and the desktop show them.
QString resultText(std::uint32_t result);
QString shownResultText(std::uint32_t result);

// `text` with its "%1", if it has one, taken by `number`.
QString withNumber(const QString& text, std::uint32_t number);

}  // namespace guard

Q_DECLARE_METATYPE(guard::Status)
