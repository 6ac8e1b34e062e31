// SPDX-License-Identifier: MIT
#pragma once

namespace bus {

// The error names of the service's methods. Each says one case, so that a client shows its own
// words for it, in its own language; the error's message is the English detail.
namespace error {
inline constexpr char kNotAuthorized[] = "it.quorvel.Dialsentry1.Error.NotAuthorized";
inline constexpr char kAuthorizationUnavailable[] =
    "it.quorvel.Dialsentry1.Error.AuthorizationUnavailable";
inline constexpr char kInvalidTime[] = "it.quorvel.Dialsentry1.Error.InvalidTime";
inline constexpr char kPhonebookEmpty[] = "it.quorvel.Dialsentry1.Error.PhonebookEmpty";
inline constexpr char kSnapshotNotSaved[] = "it.quorvel.Dialsentry1.Error.SnapshotNotSaved";
inline constexpr char kAdministratorsList[] = "it.quorvel.Dialsentry1.Error.AdministratorsList";
inline constexpr char kInvalidName[] = "it.quorvel.Dialsentry1.Error.InvalidName";
}  // namespace error

}  // namespace bus
