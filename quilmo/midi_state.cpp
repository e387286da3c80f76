// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/midi_state.h"

namespace korvanel::seq {
namespace {

// Folds channel messages into per-channel state and writes that state back out as packed messages,
// either to bring a neutral device to it or to make the device neutral again. Apply passes
// controllers to Controller, which hands data entry on to DataEntry; the two Append methods only
// read what these have stored. A stored -1 means unset, and the chase sends nothing for it.
// Messages hold the status in the low byte and the data bytes above it: channel 2, controller 7,
// value 100 packs to 0x6407B2.
constexpr uint32_t Cc(unsigned channel, unsigned number, unsigned value)
{
    return 0xB0u | channel | number << 8 | value << 16;
}

constexpr unsigned kBankMsb = 0, kBankLsb = 32, kDataMsb = 6, kDataLsb = 38, kDataIncrement = 96, kDataDecrement = 97,
                   kNrpnLsb = 98, kNrpnMsb = 99, kRpnLsb = 100, kRpnMsb = 101;
// These must match the pedal cases in ChasedApart, or AppendChase would send a pedal twice.
constexpr unsigned kPedals[] = {64, 66, 67};
constexpr unsigned kResetAll = 121;

// Controllers the chase sends in their own places (or not at all: data increment and
// decrement depend on the parameter, so only the data entry they changed is chased).
bool ChasedApart(unsigned n)
{
    switch (n) {
    case kBankMsb:
    case kBankLsb:
    case kDataMsb:
    case kDataLsb:
    case kDataIncrement:
    case kDataDecrement:
    case kNrpnLsb:
    case kNrpnMsb:
    case kRpnLsb:
    case kRpnMsb:
    case 64:
    case 66:
    case 67: return true;
    default: return false;
    }
}

}  // namespace

int MidiState::Apply(uint32_t msg)
{
    const unsigned kind = msg & 0xF0, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
    // The low four bits of a system message are not a channel, so it must not reach the lookup
    // below and mark one as touched.
    if (kind < 0x80 || kind == 0xF0) return -1;
    Channel& c = m_channels[msg & 0x0F];
    c.touched = true;
    switch (kind) {
    case 0x90: c.sounding.set(d1, d2 != 0); return d2 != 0 ? int(d1) : -1;
    case 0x80: c.sounding.reset(d1); break;
    case 0xB0: Controller(c, d1, d2); break;
    case 0xC0: c.program = static_cast<int16_t>(d1); break;
    // The two 7-bit halves stay in separate bytes, so the chase only has to shift them up by 8:
    // the centre, 0 and 64, is kept as 0x4000.
    case 0xE0: c.bend = static_cast<int32_t>(d1 | d2 << 8); break;
    default: break;  // pressure: not kept
    }
    return -1;
}

void MidiState::Controller(Channel& c, unsigned number, unsigned value)
{
    if (number >= 120) {
        if (number == kResetAll) {
            // Reset all controllers: what came before no longer holds, and no parameter
            // is selected; programs and the parameters' values stay.
            c.cc.fill(-1);
            c.bend = -1;
            c.rpn = {-1, -1};
            c.nrpn = {-1, -1};
            c.selected = false;
            // Resetting controllers ends no notes, so a channel with keys still sounding stays
            // touched and AppendNeutral will still release them.
            c.touched = c.sounding.any();
        } else if (number != 122) {
            c.sounding.reset();  // all sound off, all notes off, omni and mono/poly modes
        }
        return;
    }
    c.cc[number] = static_cast<int16_t>(value);
    switch (number) {
    case kRpnMsb:
    case kRpnLsb:
        // The comparison is the index: 0 holds the high half of the number, 1 the low half.
        c.rpn[number == kRpnLsb] = static_cast<int16_t>(value);
        c.nrpnActive = false;
        c.selected = true;
        break;
    case kNrpnMsb:
    case kNrpnLsb:
        c.nrpn[number == kNrpnLsb] = static_cast<int16_t>(value);
        c.nrpnActive = true;
        c.selected = true;
        break;
    case kDataMsb:
    case kDataLsb: DataEntry(c, number == kDataLsb, value); break;
    default: break;
    }
}

void MidiState::DataEntry(Channel& c, bool lsb, unsigned value)
{
    const auto& sel = c.nrpnActive ? c.nrpn : c.rpn;
    // Data entry with no parameter selected, or the null one, sets nothing.
    if (sel[0] < 0 || sel[1] < 0 || (sel[0] == 127 && sel[1] == 127)) return;
    const auto msb = static_cast<uint8_t>(sel[0]), lsbSel = static_cast<uint8_t>(sel[1]);
    Parameter* p = nullptr;
    for (Parameter& q : c.parameters)
        if (q.nrpn == c.nrpnActive && q.msb == msb && q.lsb == lsbSel) p = &q;
    // A parameter set before is overwritten in place, so each has one entry, at the position where
    // it was first set. A new entry starts with both data halves unset, and the chase sends just
    // the halves the song wrote.
    if (!p) p = &c.parameters.emplace_back(Parameter{c.nrpnActive, msb, lsbSel});
    (lsb ? p->dataLsb : p->dataMsb) = static_cast<int16_t>(value);
}

void MidiState::AppendChase(std::vector<uint32_t>& out) const
{
    for (unsigned ch = 0; ch < 16; ++ch) {
        const Channel& c = m_channels[ch];
        // Bank select goes ahead of the program because a device applies the bank when the program
        // change arrives.
        for (unsigned bank : {kBankMsb, kBankLsb})
            if (c.cc[bank] >= 0) out.push_back(Cc(ch, bank, unsigned(c.cc[bank])));
        if (c.program >= 0) out.push_back(0xC0u | ch | unsigned(c.program) << 8);
        // Numbers from 120 up are mode messages, which Controller never stores in cc.
        for (unsigned n = 0; n < 120; ++n)
            if (!ChasedApart(n) && c.cc[n] >= 0) out.push_back(Cc(ch, n, unsigned(c.cc[n])));
        // Each parameter's value goes to its own selection; the selection in force
        // comes last, so that the song's later data entries reach the right one.
        for (const Parameter& p : c.parameters) {
            out.push_back(Cc(ch, p.nrpn ? kNrpnMsb : kRpnMsb, p.msb));
            out.push_back(Cc(ch, p.nrpn ? kNrpnLsb : kRpnLsb, p.lsb));
            if (p.dataMsb >= 0) out.push_back(Cc(ch, kDataMsb, unsigned(p.dataMsb)));
            if (p.dataLsb >= 0) out.push_back(Cc(ch, kDataLsb, unsigned(p.dataLsb)));
        }
        // With parameters sent but none selected, as after a controller 121, the null selection
        // (127, 127) must follow, or a later data entry would change the last parameter chased.
        if (c.selected || !c.parameters.empty()) {
            const auto& sel = c.nrpnActive ? c.nrpn : c.rpn;
            const bool any = c.selected && (sel[0] >= 0 || sel[1] >= 0);
            // The nrpnActive flag outlives a reset, so it counts here only while a selection is in
            // force.
            const unsigned msbNumber = c.nrpnActive && any ? kNrpnMsb : kRpnMsb;
            const unsigned lsbNumber = c.nrpnActive && any ? kNrpnLsb : kRpnLsb;
            if (!any) {
                out.push_back(Cc(ch, kRpnMsb, 127));
                out.push_back(Cc(ch, kRpnLsb, 127));
            } else {
                if (sel[0] >= 0) out.push_back(Cc(ch, msbNumber, unsigned(sel[0])));
                if (sel[1] >= 0) out.push_back(Cc(ch, lsbNumber, unsigned(sel[1])));
            }
        }
        if (c.bend >= 0) out.push_back(0xE0u | ch | unsigned(c.bend) << 8);
        // Zero is skipped as well as unset, since a neutral device already has its pedals up.
        for (unsigned pedal : kPedals)
            if (c.cc[pedal] > 0) out.push_back(Cc(ch, pedal, unsigned(c.cc[pedal])));
    }
}

void MidiState::AppendNeutral(std::vector<uint32_t>& out) const
{
    for (unsigned ch = 0; ch < 16; ++ch) {
        const Channel& c = m_channels[ch];
        if (!c.touched) continue;
        for (unsigned key = 0; key < 128; ++key)
            if (c.sounding.test(key)) out.push_back(0x80u | ch | key << 8);
        for (unsigned pedal : kPedals) out.push_back(Cc(ch, pedal, 0));
        // Only the high data byte is set: 64 * 128 = 8192, the middle of the 14-bit range.
        out.push_back(0xE0u | ch | 0x40u << 16);
        out.push_back(Cc(ch, kResetAll, 0));
    }
}

}  // namespace korvanel::seq
