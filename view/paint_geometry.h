// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture's bounds and the area type every layer of the picture uses. Plain C++.

namespace korvanel {

// Nothing is drawn right of this x or (for lane lines and notes) below this y.
constexpr int kPaintMaxX = 5500;
constexpr int kPaintMaxY = 1800;
constexpr int kLaneHeight = 80;  // per unit of vertical zoom

// An area in device units; right and bottom are exclusive.
struct PaintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

}  // namespace korvanel
