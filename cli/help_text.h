// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of korvanel-cli's help: a command's --help is made from its table.
#include <string>

#include "cli/command.h"

namespace korvanel::cli {

inline constexpr const char* kCommonExits =
    "  0  success\n"
    "  1  a file has a structural error (the load's message on standard error)\n"
    "  2  a usage error, a file that cannot be read or written, a missing or unusable\n"
    "     MIDI device or SoundFont, or not enough memory\n";

// The environment variables, a line each (macros, so that a command's table can join them).
#define KORVANEL_CLI_ENV_PROFILE \
    "  XDG_CONFIG_HOME     the settings are read from $XDG_CONFIG_HOME/korvanel.conf\n" \
    "                      (default ~/.config/korvanel.conf)\n"
#define KORVANEL_CLI_ENV_MIDI_API \
    "  KORVANEL_MIDI_API   alsa or jack: the MIDI system to use (default: the ALSA\n" \
    "                      sequencer where /dev/snd/seq exists, else a running JACK server)\n"
#define KORVANEL_CLI_ENV_SOUNDFONT "  KORVANEL_SOUNDFONT  the SoundFont of the built-in synthesizer (output 0)\n"
#define KORVANEL_CLI_ENV_DEBUG \
    "  KORVANEL_DEBUG      when set, the MIDI commands also print the toolkit's internal\n" \
    "                      check messages on standard error\n"
#define KORVANEL_CLI_ENV_DATA_HOME \
    "  XDG_DATA_HOME       a take that cannot be saved as OUT nor beside it is saved in\n" \
    "                      $XDG_DATA_HOME/korvanel/ (default ~/.local/share/korvanel/)\n"
#define KORVANEL_CLI_ENV_TMPDIR \
    "  TMPDIR              where play keeps standard input (\"-\") while it plays\n" \
    "                      (default /tmp)\n"
// What the commands that play or record read.
#define KORVANEL_CLI_ENV_MIDI \
    KORVANEL_CLI_ENV_PROFILE KORVANEL_CLI_ENV_MIDI_API KORVANEL_CLI_ENV_SOUNDFONT KORVANEL_CLI_ENV_DEBUG
// Every variable a command reads, for the program's own help.
#define KORVANEL_CLI_ENV_ALL KORVANEL_CLI_ENV_MIDI KORVANEL_CLI_ENV_DATA_HOME KORVANEL_CLI_ENV_TMPDIR

inline constexpr const char* kEnvAll = KORVANEL_CLI_ENV_ALL;

// "usage: ...", the purpose, the options, the exit statuses and the environment.
std::string CommandHelpText(const Command& command);

}  // namespace korvanel::cli
