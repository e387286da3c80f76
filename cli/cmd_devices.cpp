// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli devices: the MIDI devices as the settings dialog lists them.
#include <cstdio>

#include "cli/command.h"
#include "cli/help_text.h"
#include "platform/midi.h"

namespace korvanel::cli {
namespace {

// Prints the input devices and then the outputs to standard output, a line each, with the index
// the MIDI layer gives them. One string serves both loops, and a count of 0 just skips its loop.
int Devices(const ParsedArgs& args)
{
    if (!args.operands.empty()) return UsageError("devices");
    std::string name;
    const uint32_t inputs = midiInGetNumDevs();
    for (uint32_t i = 0; i < inputs; ++i) {
        // A device whose name can't be read still gets its line, so the numbers after it stay
        // true. Without the replacement, name could still hold the previous device's text.
        if (midiInGetDevName(i, name) != MMSYSERR_NOERROR) name = "(unavailable)";
        std::printf("in %u %s\n", i, name.c_str());
    }
    const uint32_t outputs = midiOutGetNumDevs();
    for (uint32_t i = 0; i < outputs; ++i) {
        if (midiOutGetDevName(i, name) != MMSYSERR_NOERROR) name = "(unavailable)";
        std::printf("out %u %s\n", i, name.c_str());
    }
    // Said on standard error, so the list itself holds only device lines; the status stays
    // kExitOk.
    if (std::string(midiBackendName()) == "none")
        std::fprintf(stderr, "korvanel-cli: no MIDI ports are listed: %s\n", midiLastErrorDetail().c_str());
    return kExitOk;
}

}  // namespace

KORVANEL_CLI_COMMAND({
    .name = "devices",
    .usage = "devices",
    .summary = "list the MIDI devices",
    .purpose = "Lists the MIDI devices as the MIDI settings dialog numbers them, \"in N NAME\" and\n"
               "\"out N NAME\" a line each (output 0 is the built-in synthesizer).\n",
    .options = {},
    .run = Devices,
    .exits = "  0  the devices were listed (none found is said on standard error)\n  2  a usage error\n",
    .environment = KORVANEL_CLI_ENV_MIDI_API KORVANEL_CLI_ENV_DEBUG,
});

}  // namespace korvanel::cli
