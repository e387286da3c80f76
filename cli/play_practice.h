// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The practice options of korvanel-cli play (--loop, --loop-count, --tempo-scale,
// --mute, --solo) read into quilmo's practice settings. No toolkit or MIDI library.
#include <string>

#include "cli/options.h"
#include "interfaces/quilmo.h"

namespace korvanel::cli {

// False, with the reason in plain words (the option named), when a value is not one
// the option takes. Track numbers are as info numbers them, from 1.
bool ReadPracticeOptions(const ParsedArgs& args, MCIPractice& practice, std::string& error);

}  // namespace korvanel::cli
