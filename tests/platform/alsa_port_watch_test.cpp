// SPDX-License-Identifier: GPL-3.0-or-later
// Which open ALSA devices the sequencer's announcements end, and the address of a
// device in the name RtMidi gives it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/alsa_port_watch.h"

namespace {

using korvanel::midi::AddressInPortName;
using korvanel::midi::Announcement;
using korvanel::midi::PortWatch;
using korvanel::midi::SeqAddress;

TEST(AlsaPortWatch, TheAddressIsTheEndOfRtMidisName)
{
    // The address is what follows the last space, so spaces and colons earlier in the name do not
    // matter: "a b:c d 128:3" gives 128:3. Both numbers must be present, consist of digits and run
    // to the very end; even a trailing space gives no address.
    const struct {
        const char* name;
        std::optional<SeqAddress> address;
    } cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", SeqAddress{14, 0}},
        {"USB Keys:USB Keys MIDI 1 24:0", SeqAddress{24, 0}},
        {"a b:c d 128:3", SeqAddress{128, 3}},
        {"Synth:in 255:255", SeqAddress{255, 255}},
        {"Synth:in 256:0", std::nullopt},  // no such client number
        {"Synth:in 14:", std::nullopt},
        {"Synth:in :0", std::nullopt},
        {"Synth:in 1a:0", std::nullopt},
        {"Synth:in 14:0 ", std::nullopt},
        {"system:midi_capture_1", std::nullopt},  // a JACK name
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressInPortName(c.name), c.address) << c.name;
}

TEST(AlsaPortWatch, AnnouncementsEndTheDevicesOfTheirPortOrClientOnce)
{
    // Watched: 1 and 2 are two ports of client 24 (one opened twice as 2 and 3), 4 is
    // on client 130.
    auto watch = [] {
        // Devices are told apart by their id, not their address, so 2 and 3 can watch the same
        // port at once.
        PortWatch w;
        w.Add(1, {24, 0});
        w.Add(2, {24, 1});
        w.Add(3, {24, 1});
        w.Add(4, {130, 0});
        return w;
    };
    // Entry i of ended lists the ids that announcement i must return, so both lists need the same
    // length. An empty inner list means that the announcement ends nothing.
    const struct {
        const char* what;
        std::vector<Announcement> announcements;
        std::vector<std::vector<uint64_t>> ended;
    } cases[] = {
        {"a port of a client goes", {{Announcement::PortExit, {24, 1}}}, {{2, 3}}},
        {"another client's port of the same number", {{Announcement::PortExit, {25, 1}}}, {{}}},
        {"the client goes: all its ports", {{Announcement::ClientExit, {24, 0}}}, {{1, 2, 3}}},
        {"a client exit's port number counts for nothing", {{Announcement::ClientExit, {130, 9}}}, {{4}}},
        {"ports first, then their client (an unplugged card)",
         {{Announcement::PortExit, {24, 0}}, {Announcement::PortExit, {24, 1}}, {Announcement::ClientExit, {24, 0}}},
         {{1}, {2, 3}, {}}},
        {"the same port twice", {{Announcement::PortExit, {130, 0}}, {Announcement::PortExit, {130, 0}}}, {{4}, {}}},
        {"other announcements (a port made or changed)", {{Announcement::Other, {24, 0}}}, {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ended forgets the devices it returns, so each case starts from a new watch. For the
        // unplugged card, the exit of 24:0 returns 1, that of 24:1 returns 2 and 3, and the
        // client's own exit then finds nothing left.
        PortWatch w = watch();
        for (size_t i = 0; i < c.announcements.size(); ++i) EXPECT_EQ(w.Ended(c.announcements[i]), c.ended[i]);
    }

    PortWatch removed = watch();
    // Removing id 2 must leave id 3 watched although both have address 24:1, so the client's exit
    // still returns 1 and 3.
    removed.Remove(2);
    EXPECT_EQ(removed.Ended({Announcement::ClientExit, {24, 0}}), (std::vector<uint64_t>{1, 3})) << "a closed device";
}

}  // namespace
