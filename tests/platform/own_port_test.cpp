// SPDX-License-Identifier: GPL-3.0-or-later
// Our own clients' ports never appear in the device lists.
#include <gtest/gtest.h>

#include "platform/midi_internal.h"

TEST(MidiPorts, OwnPortsAreRecognisedByClientName)
{
    struct Case {
        const char* name;
        bool own;
    } cases[] = {
        {"Korvanel:out", true},                                         // JACK
        {"Korvanel-01:in", true},                                       // JACK's second client of ours
        {"Korvanel-12:out", true},        {"Korvanel:in 128:0", true},  // ALSA
        {"Korvanel synth:out_1", false},                                // the synthesizer's audio, not MIDI
        {"Korvanel-x:out", false},        {"Korvanelle:out", false},
        {"korvanel-test:sink", false},    {"Midi Through:Midi Through Port-0 14:0", false},
        {"system:midi_capture_1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(korvanel::midi::IsOwnPort(c.name), c.own) << c.name;
}
