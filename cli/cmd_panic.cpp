// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli panic [--out DEVICE]: silences the output device whatever left it
// sounding: all notes off, pedals up, controllers reset and pitch bend centred on all
// 16 channels.
#include <cstdio>
#include <string>

#include <wx/init.h>

#include "cli/command.h"
#include "cli/device_option.h"
#include "cli/help_text.h"
#include "cli/soundfont_option.h"
#include "interfaces/quilmo.h"

namespace korvanel::cli {
namespace {

// Runs one panic on a MIDI output and turns the result into an exit status. The setup goes in
// steps: wxBase, the SoundFont, the output of the settings, then --out over it, and MIDIOutPanic
// comes last. A step that fails ends the command before anything is sent.
constexpr const char* kUsage = "panic [--out DEVICE] [--soundfont FILE]";

int Panic(const ParsedArgs& args)
{
    if (!args.operands.empty()) return UsageError(kUsage);
    // Lives until Panic returns, since its destructor shuts wxBase down again.
    wxInitializer base;  // wxBase only: the profile, no GUI toolkit
    if (!base.IsOk()) {
        std::fprintf(stderr, "korvanel-cli: cannot initialise the event system\n");
        return kExitUsage;
    }
    if (!ApplySoundFont(args, "panic")) return kExitUsage;
    UseChosenOutput();
    // Comes after UseChosenOutput so that a DEVICE given here has the last word.
    if (const std::string* out = args.Value("out")) {
        std::string error, name;
        // A negative result means no device was settled on, with the reason in error; 0 is a valid
        // device.
        const int device = ResolveDeviceOption("out", *out, true, error, &name);
        if (device < 0) {
            std::fprintf(stderr, "korvanel-cli panic: %s\n", error.c_str());
            return UsageError(kUsage);
        }
        UseOutputOption(device, name);
    }
    if (MIDIOutPanic() != 0) {
        std::fprintf(stderr, "korvanel-cli panic: %s\n", QuilmoLastError());
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

// Shares kUsage with the UsageError calls above, so both show the same syntax.
KORVANEL_CLI_COMMAND({
    .name = "panic",
    .usage = kUsage,
    .summary = "silence a MIDI output",
    .purpose = "Sends, on all 16 channels of the output device, all notes off (123), the pedals\n"
               "up (64, 66, 67), reset all controllers (121) and pitch bend centred: what a\n"
               "player that was killed, or another program, left sounding stops.\n",
    .options = {{"out", "DEVICE",
                 "the output device: a number, a port name or the start of one (see devices); default: the one "
                 "of MIDI settings"},
                kSoundFontOption},
    .run = Panic,
    .environment = KORVANEL_CLI_ENV_MIDI,
});

}  // namespace korvanel::cli
