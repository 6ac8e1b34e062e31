// SPDX-License-Identifier: MIT
#pragma once

// The program's pictures, compiled in from resources/art (see its README.md and make_pictures.py).
namespace shell::pictures {

inline constexpr char kProgramIcon[] = ":/art/program_icon.png";
inline constexpr char kHandPointer[] = ":/art/hand_pointer.png";
inline constexpr char kTitleBar[] = ":/art/title_bar.png";
inline constexpr char kTitlePlate[] = ":/art/title_plate.png";
inline constexpr char kMinimise[] = ":/art/minimise.png";
inline constexpr char kExit[] = ":/art/exit.png";
inline constexpr char kTab[] = ":/art/tab.png";
inline constexpr char kSidePicture[] = ":/art/side_picture.png";

// Hot spot of the hand pointer: the top pixel of the index fingertip (HAND_HOTSPOT in the script).
inline constexpr int kHandHotspotX = 11;
inline constexpr int kHandHotspotY = 1;

}  // namespace shell::pictures
