// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A track's heading text, as the picture draws it above the track's lane. Plain C++.
#include <string>

namespace korvanel {

std::string TrackHeadingText(int track, long length);

}  // namespace korvanel
