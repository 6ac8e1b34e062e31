// SPDX-License-Identifier: MIT
#pragma once

namespace bus {

// Where the machine's guard service stands on the system bus, for the service that takes it and
// every client that speaks to it (the window, dialsentryctl). Its members are described in
// it.quorvel.Dialsentry1.xml; what its values mean is in guard_codec.h.
inline constexpr char kName[] = "it.quorvel.Dialsentry1";
inline constexpr char kPath[] = "/it/quorvel/Dialsentry1";
inline constexpr char kInterface[] = "it.quorvel.Dialsentry1";

// The polkit actions its methods ask for: HangUpAll asks for the first, every other method for
// the second.
inline constexpr char kHangUpAction[] = "it.quorvel.dialsentry.hang-up";
inline constexpr char kManageAction[] = "it.quorvel.dialsentry.manage";

}  // namespace bus
