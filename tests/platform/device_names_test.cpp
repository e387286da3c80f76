// SPDX-License-Identifier: GPL-3.0-or-later
// Finding devices by name without any MIDI system: the device chosen and the
// command line's --in/--out, on JACK-style and ALSA-style names.
#include "platform/device_names.h"
#include "platform/device_choice.h"

#include <gtest/gtest.h>

using namespace korvanel::midi;

namespace {

const std::vector<std::string> kAlsa = {"Midi Through:Midi Through Port-0 14:0",
                                        "USB Keyboard:USB Keyboard MIDI 1 24:0",
                                        "USB Keyboard:USB Keyboard MIDI 2 24:1"};
const std::vector<std::string> kJack = {"Built-in synthesizer (TimGM6mb)", "midisine:midi_in", "hmon:input",
                                        "hmon:input2"};
const std::vector<std::string> kNone;

}  // namespace

TEST(DeviceNames, StableNameDropsOnlyTheAlsaNumbers)
{
    const struct {
        const char* name;
        const char* stable;
    } cases[] = {
        {"USB Keyboard:USB Keyboard MIDI 1 24:0", "USB Keyboard:USB Keyboard MIDI 1"},
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"midisine:midi_in", "midisine:midi_in"},  // JACK: nothing to drop
        {"a b:c 1:x", "a b:c 1:x"},                // not two numbers
        {"x 12:", "x 12:"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StableName(c.name), c.stable) << c.name;
}

TEST(DeviceNames, TheChosenDeviceIsFoundByNameAndAMissingOneIsNeverReplaced)
{
    // A device plugged in again gets new client numbers, and others move it in the list.
    const std::vector<std::string> replugged = {"Midi Through:Midi Through Port-0 14:0", "Other:Other 1 20:0",
                                                "USB Keyboard:USB Keyboard MIDI 2 28:1",
                                                "USB Keyboard:USB Keyboard MIDI 1 28:0"};
    const struct {
        int number;
        const char* name;
        const std::vector<std::string>* names;
        int expected;
        bool missing;
    } cases[] = {
        {1, "USB Keyboard:USB Keyboard MIDI 1 24:0", &replugged, 3, false},  // by name, numbers aside
        {2, "hmon:input", &kJack, 2, false},
        {1, "hmon:input", &kJack, 2, false},   // the name wins over the number
        {3, "hmon:input2", &kJack, 3, false},  // exact, not a prefix
        {2, "gone:port", &kJack, -1, true},    // missing: no other device in its place
        {9, "gone:port", &kJack, -1, true},
        {1, "", &kJack, 1, false},  // no name stored: the number's rule
        {7, "", &kJack, 0, false},
        {-1, "", &kJack, 0, false},
        {0, "hmon:input", &kNone, -1, true},  // no server: missing
    };
    for (const auto& c : cases) {
        const korvanel::PresentDevice present = korvanel::FindChosen({c.number, c.name}, *c.names);
        EXPECT_EQ(present.number, c.expected) << c.name << " " << c.number;
        EXPECT_EQ(present.missing, c.missing) << c.name << " " << c.number;
    }
}

TEST(DeviceNames, ArgumentIsANumberANameOrAUniquePrefix)
{
    const struct {
        const char* argument;
        const std::vector<std::string>* names;
        int expected;
        const char* errorHas;  // for -1
    } cases[] = {
        {"1", &kJack, 1, ""},
        {"0", &kJack, 0, ""},
        {"midisine", &kJack, 1, ""},          // unique prefix
        {"midisine:midi_in", &kJack, 1, ""},  // whole name
        {"hmon:input", &kJack, 2, ""},        // exact beats being a prefix of hmon:input2
        {"hmon", &kJack, -1, "more than one"},
        {"nosuch", &kJack, -1, "no device is called"},
        {"4", &kJack, -1, "there is no device 4"},
        {"99999999999", &kJack, -1, "there is no device"},
        {"USB Keyboard:USB Keyboard MIDI 1", &kAlsa, 1, ""},  // ALSA name without numbers
        {"USB", &kAlsa, -1, "more than one"},
        {"", &kJack, -1, "no device is called"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ResolveArgument(c.argument, *c.names, error), c.expected) << c.argument;
        if (c.expected < 0) {
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.argument << ": " << error;
        }
    }
    std::string error;
    ResolveArgument("hmon", kJack, error);
    EXPECT_NE(error.find("2: hmon:input"), std::string::npos) << "candidates are listed: " << error;
    EXPECT_NE(error.find("3: hmon:input2"), std::string::npos) << error;
    EXPECT_EQ(error.find("midisine"), std::string::npos) << "only the candidates: " << error;
}
