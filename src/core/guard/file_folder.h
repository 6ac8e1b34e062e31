// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace guard {

// Whether Dialsentry.dat may live in the program's own folder. Another user who could write the
// folder could plant the list, replace it after the start or turn it into a link to a file of
// ours, so the folder must belong to the user running the program (or to root), be writable by
// no group and no other user, and be writable by this user. A folder inside a `usr` tree
// (/usr/bin, or a package unpacked elsewhere) belongs to the package manager and is never used.
bool isPrivateProgramFolder(const QString& folder);

// Makes the user's data folder where it is missing, the last folder with mode 0700, so that only
// the user may read or write the list kept there. Answers whether the folder is there.
bool makeUserDataFolder(const QString& folder);

}  // namespace guard
