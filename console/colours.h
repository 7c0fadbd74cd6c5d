// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen colours of the PC text palette by name, as the screen model
// numbers them: 0..7 for backgrounds, 0..15 for foregrounds (8 and up are
// the bright half of 0..7).
#pragma once

namespace console {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

// The bright half of the foregrounds: a background takes only 0..7.
inline constexpr int kBright = 8;

}  // namespace console
