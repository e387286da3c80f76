// SPDX-License-Identifier: GPL-3.0-or-later
// The program's owner of the device choice over a real profile file: read once, handed
// to the output's listener, and written only for a choice that differs from the one held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/chosen_devices.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using korvanel::ChosenDevice;

namespace {

// Reads through a temporary stream that lives to the end of its statement; a missing or empty file
// gives an empty string.
std::string Slurp(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(ChosenDevices, ReadOnceAndStoredOnlyWhenAnotherDeviceIsChosen)
{
    korvanel::test::ScratchDir dir;
    const fs::path config = fs::path(dir.Path()) / "config";
    fs::create_directories(config);
    const std::string stored = "[Korvanel]\nInDevNum=3\nInDevName=kbd:out\nOutDevNum=1\n";
    std::ofstream(config / "korvanel.conf") << stored;
    // The profile belongs to the process, so one left open by an earlier test is closed before the
    // folder changes.
    korvanel::CloseProfile();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    korvanel::ChosenDevices devices;
    std::vector<ChosenDevice> heard;
    devices.SetOutputListener([&](const ChosenDevice& output) { heard.push_back(output); });
    devices.Load();
    EXPECT_EQ(devices.Input(), (ChosenDevice{3, "kbd:out"}));
    EXPECT_EQ(devices.Output(), (ChosenDevice{1, ""}));
    // The listener is called at once with the choice held before loading, {0, ""}, and again when
    // Load finds device 1.
    EXPECT_EQ(heard, (std::vector<ChosenDevice>{{0, ""}, {1, ""}}));

    EXPECT_FALSE(devices.ChooseInput({3, "kbd:out"}));
    EXPECT_FALSE(devices.ChooseOutput({1, ""}));
    // Compared byte for byte: a write of the output would add an OutDevName line, as the next
    // choice shows.
    EXPECT_EQ(Slurp(config / "korvanel.conf"), stored) << "a choice held already was written";
    EXPECT_EQ(heard.size(), 2u);

    EXPECT_TRUE(devices.ChooseOutput({2, "synth:in"}));
    EXPECT_EQ(heard.back(), (ChosenDevice{2, "synth:in"}));
    // The input's lines stay as they were; OutDevNum changes in place and the new OutDevName goes
    // last.
    EXPECT_EQ(Slurp(config / "korvanel.conf"),
              "[Korvanel]\nInDevNum=3\nInDevName=kbd:out\nOutDevNum=2\nOutDevName=synth:in\n");

    korvanel::CloseProfile();
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
