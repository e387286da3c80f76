// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// korvanel-cli's modules: the commands that need MIDI, the synthesizer or cairo live in
// shared modules beside the program (korvanel-cli-midi.so, korvanel-cli-render.so),
// opened only when one of their commands runs, so that reading and writing files loads
// none of those libraries. A module registers its commands as it is opened.
#include <string>

namespace korvanel::cli {

// The module that holds the command, or nullptr when it is in the program itself.
const char* ModuleOfCommand(const std::string& name);

// Opens the module (once); false with a message on standard error when it cannot be.
bool LoadModule(const char* module);

// Opens every module, for the list of all commands; false if any failed (said on
// standard error).
bool LoadAllModules();

}  // namespace korvanel::cli
