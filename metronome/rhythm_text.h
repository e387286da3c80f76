// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two text conversions of the rhythm machine: its values travel as the texts the
// dialog shows and become numbers only where numbers are needed. Plain C++.
#include <string>
#include <string_view>

namespace korvanel {

// The C library's decimal conversion: leading white space skipped, an optional sign,
// then digits up to the first other character; 0 when there are no digits. The whole
// text is read, whatever its length; a value beyond int saturates at INT_MIN/INT_MAX
// (as strtol does for long) instead of overflowing.
int CStringToInt(std::string_view text);

// Plain decimal ("%d"): no leading zeros or blanks, a minus sign for negatives.
std::string IntToCString(int value);

}  // namespace korvanel
