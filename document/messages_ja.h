// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window speaks Japanese: the lower layers (files, MIDI devices, the player, the
// built-in synthesizer) word their failures in English for korvanel-cli, and the
// window turns each into Japanese here before showing it. Plain C++.
#include <string>

namespace korvanel {

// The Japanese wording of a message of the lower layers; a text that is already
// Japanese, or that no rule knows, comes back unchanged.
std::string JapaneseMessage(const std::string& text);

}  // namespace korvanel
