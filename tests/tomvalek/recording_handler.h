// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A KeyboardHandler that writes down what it is told, one line per call.
#include <string>
#include <vector>

#include "tomvalek/keyboard_handler.h"

class RecordingHandler : public KeyboardHandler {
public:
    void NoteOn(int note, int velocity) override
    {
        calls.push_back("on " + std::to_string(note) + " " + std::to_string(velocity));
    }
    void NoteOff(int note) override { calls.push_back("off " + std::to_string(note)); }
    std::vector<std::string> calls;
};
