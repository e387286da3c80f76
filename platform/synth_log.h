// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FluidSynth writes its errors to standard error unless told otherwise; the synth keeps
// the last of them to give as the reason of a failure (synth_log.cpp).
#include <string>

namespace korvanel::synthlog {

void Install();      // once per process, before the first FluidSynth call
void Clear();        // forget earlier messages (calling thread's view)
std::string Last();  // the messages logged since Clear, joined by "; "

// While one lives, GLib's messages (libinstpatch, which FluidSynth's DLS loader uses,
// writes a CRITICAL line to standard error when a file is neither SF2 nor DLS) are
// dropped, or passed on as before when KORVANEL_DEBUG is set: the failure itself comes
// back from FluidSynth, with its reason in Last().
class GlibMessagesHeld {
public:
    GlibMessagesHeld();
    ~GlibMessagesHeld();
    GlibMessagesHeld(const GlibMessagesHeld&) = delete;
    GlibMessagesHeld& operator=(const GlibMessagesHeld&) = delete;

private:
    void (*m_previous)();  // GLib's GLogFunc before, restored with no user data (as it is set)
};

}  // namespace korvanel::synthlog
