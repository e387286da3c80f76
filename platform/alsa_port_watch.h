// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which open ALSA devices an announcement of the sequencer ends: the sequencer tells
// every port and client that goes away (a keyboard unplugged, a program ended) on its
// announce port, by client and port number. Plain C++, no ALSA include; not thread-safe
// (alsa_announce.cpp holds its lock around it).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvanel::midi {

struct SeqAddress {
    int client = 0;
    int port = 0;
    bool operator==(const SeqAddress&) const = default;
};

// RtMidi names an ALSA port "CLIENT NAME:PORT NAME C:P"; the address at its end.
std::optional<SeqAddress> AddressInPortName(const std::string& name);

struct Announcement {
    enum Kind { PortExit, ClientExit, Other } kind = Other;
    SeqAddress address;  // for ClientExit only the client counts
};

class PortWatch {
public:
    void Add(uint64_t id, SeqAddress address);
    void Remove(uint64_t id);
    // The watched ids whose device the announcement ends, each reported once: they are
    // watched no more.
    std::vector<uint64_t> Ended(const Announcement& announcement);

private:
    struct Watched {
        uint64_t id;
        SeqAddress address;
    };
    std::vector<Watched> m_watched;
};

}  // namespace korvanel::midi
