// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FluidSynth writes its errors to standard error unless told otherwise; the synth keeps
// the last of them to give as the reason of a failure (synth_log.cpp).
#include <string>

namespace korvanel::synthlog {

void Install();          // once per process, before the first FluidSynth call
void Clear();            // forget earlier messages (calling thread's view)
std::string Last();      // the messages logged since Clear, joined by "; "

}  // namespace korvanel::synthlog
