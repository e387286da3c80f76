// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state channel messages leave in force on a device: sounding notes, controllers
// (pedals 64, 66 and 67 among them), the RPN/NRPN selection and each parameter's data
// entry, program and pitch bend, per channel. Fed with the messages in the order the
// device plays them; gives the messages that bring a neutral device to this state
// (chase) and those that leave it neutral again.
//
// Plain C++, no toolkit; not thread-safe (one player owns each).
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace korvanel::seq {

class MidiState {
public:
    // A packed short message; anything but a channel message leaves the state as it is.
    // The one place that says what ends a note: a note-off, a note-on of velocity 0, and
    // on its channel all sound off (120), all notes off (123) and the mode messages
    // (124 to 127). Returns the key the message starts sounding (a note-on of velocity
    // above 0), -1 for every other message.
    int Apply(uint32_t msg);

    // Per channel, in this order: bank select and program; the other controllers; each
    // RPN/NRPN parameter set (its select, then its data entry), then the selection in
    // force (null when there is none); pitch bend; the pedals as they are held.
    // Notes are never started.
    void AppendChase(std::vector<uint32_t>& out) const;
    // On each channel touched since it was last reset: note-offs for the sounding
    // notes, pedals up (64, 66, 67), pitch bend centred, reset all controllers (121).
    void AppendNeutral(std::vector<uint32_t>& out) const;

    bool Sounding(unsigned channel, unsigned key) const { return m_channels[channel & 15].sounding.test(key & 127); }
    const std::bitset<128>& SoundingKeys(unsigned channel) const { return m_channels[channel & 15].sounding; }
    // A controller's value, -1 when unset (never sent, or reset by CC 121).
    int Controller(unsigned channel, unsigned number) const { return m_channels[channel & 15].cc[number & 127]; }
    // A switch controller (a pedal) is down from value 64.
    bool Down(unsigned channel, unsigned number) const { return Controller(channel, number) >= 64; }
    // The pitch bend's packed data bytes, -1 when unset.
    int Bend(unsigned channel) const { return m_channels[channel & 15].bend; }

private:
    struct Parameter {
        bool nrpn;
        uint8_t msb, lsb;
        int16_t dataMsb = -1, dataLsb = -1;
    };
    struct Channel {
        Channel() { cc.fill(-1); }
        std::bitset<128> sounding;
        std::array<int16_t, 128> cc;
        int16_t program = -1;
        int32_t bend = -1;  // packed data bytes
        // The selection registers: RPN (101/100) and NRPN (99/98); the pair written
        // last is the one data entry goes to.
        std::array<int16_t, 2> rpn{-1, -1}, nrpn{-1, -1};
        bool nrpnActive = false;
        bool selected = false;              // a selection was written since the last reset
        std::vector<Parameter> parameters;  // in the order first set
        bool touched = false;
    };
    void Controller(Channel& c, unsigned number, unsigned value);
    static void DataEntry(Channel& c, bool lsb, unsigned value);

    std::array<Channel, 16> m_channels;
};

}  // namespace korvanel::seq
