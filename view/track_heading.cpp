// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/track_heading.h"

#include <string>

namespace korvanel {

// Builds a Japanese heading from the track number and its length in bytes.
std::string TrackHeadingText(int track, long length)
{
    return "トラック#" + std::to_string(track) + " (長さ=" + std::to_string(length) + " ﾊﾞｲﾄ)";
}

}  // namespace korvanel
