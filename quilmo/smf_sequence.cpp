// SPDX-License-Identifier: GPL-3.0-or-later
#include "quilmo/smf_sequence.h"

#include <algorithm>
#include <cstring>

#include "document/smf.h"
#include "platform/midi_message.h"

namespace korvanel::seq {
namespace {

// Turns the bytes of a Standard MIDI File, or a song already read from one, into a single
// time-ordered list of playable messages. ReadSequence strips a RIFF wrapper, lets the document's
// reader parse the rest and hands the song to BuildSequence. That collects the tracks' events in
// ticks, sorts them and then converts ticks to microseconds. System exclusive bytes share one
// buffer that events refer to by offset, so neither sorting nor buffer growth breaks a reference.
struct RawEvent {
    uint64_t tick;
    uint32_t shortMsg;
    uint32_t sysexOffset;
    uint32_t sysexLength;
    uint16_t track;
};

// Adds the playable events of one track, from tick start of the song's clock.
void AddTrack(const CMIDITrack& track, uint16_t number, uint64_t start, std::vector<RawEvent>& out,
              std::vector<uint8_t>& sysex)
{
    uint64_t tick = start;
    for (const CMIDIEvent& e : track.m_arrEvents) {
        // Skipped events still advance the clock, so the wait before a meta event delays what
        // follows it.
        tick += static_cast<uint32_t>(e.m_lDelta);
        const uint8_t status = e.m_bStatus;
        if (status == 0xFF) {
            if (e.m_bData1 == 0x2F) break;  // end of track: what follows is not played
        } else if (status == 0xF0 || status == 0xF7) {
            // F0: the message without its F0 (the reader keeps the counted bytes); F7: raw.
            const uint32_t offset = static_cast<uint32_t>(sysex.size());
            if (status == 0xF0) sysex.push_back(0xF0);
            sysex.insert(sysex.end(), e.m_arrData.begin(), e.m_arrData.end());
            const uint32_t size = static_cast<uint32_t>(sysex.size()) - offset;
            // An empty F7 event is dropped because length 0 marks a short message; an F0 event has
            // at least its status byte.
            if (size > 0) out.push_back({tick, 0, offset, size, number});
        } else if (status >= 0x80 && status < 0xF0) {
            const uint8_t d2 = e.m_arrData.empty() ? 0 : e.m_arrData[0] & 0x7F;
            // A message with one data byte gets 0 as its second, whatever the record holds.
            const bool two = midi::ShortMessageLength(status) > 2;
            out.push_back({tick, midi::PackShortMessage(status, e.m_bData1 & 0x7F, two ? d2 : 0), 0, 0, number});
        }
        // Other system statuses and stray data bytes have no place in a song: skipped.
    }
}

uint32_t Le32(const uint8_t* p)
{
    // Lowest byte first: 2C 01 00 00 gives 300.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// The result is a view into the caller's bytes, which must outlive it.
std::span<const uint8_t> UnwrapRiffMidi(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "RMID", 4) != 0)
        return bytes;
    size_t p = 12;
    // p never passes the end, so this unsigned subtraction cannot wrap.
    while (bytes.size() - p >= 8) {
        const uint32_t length = Le32(bytes.data() + p + 4);
        const size_t body = p + 8;
        const size_t room = bytes.size() - body;
        // A length larger than what is left is cut to the bytes present.
        if (std::memcmp(bytes.data() + p, "data", 4) == 0) return bytes.subspan(body, std::min<size_t>(length, room));
        if (length >= room) break;
        // Chunks are padded to an even size: a body at 20 with length 5 puts the next chunk at 26.
        p = body + length + (length & 1);
    }
    return bytes.subspan(bytes.size());  // a container without its data: nothing to read
}

bool BuildSequence(const CSong& song, Sequence& sequence, std::string& error)
{
    sequence = Sequence{};
    sequence.format = song.m_wFormat;
    sequence.division = song.m_wDivision;
    sequence.tracks = static_cast<uint16_t>(std::min<size_t>(song.m_arrTracks.size(), UINT16_MAX));
    SongTime time = MakeSongTime(song);
    if (!time.map.HasTimeScale()) {
        error = "The MIDI file's time division is 0, so its timing is unknown.";
        return false;
    }
    if (song.m_arrTracks.empty()) {
        error = "The MIDI file holds no track.";
        return false;
    }
    std::vector<RawEvent> merged;
    // Tracks are appended in order, which the stable sort keeps for events on the same tick.
    for (size_t i = 0; i < song.m_arrTracks.size(); ++i)
        AddTrack(*song.m_arrTracks[i], static_cast<uint16_t>(std::min<size_t>(i, UINT16_MAX)), time.trackStart[i],
                 merged, sequence.sysex);
    // Format 2's tracks already follow one another in the clock's ticks.
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    sequence.events.reserve(merged.size());
    for (const RawEvent& e : merged)
        sequence.events.push_back({time.map.TimeUs(e.tick), e.tick, e.shortMsg, e.sysexOffset, e.sysexLength, e.track});
    sequence.endTick = time.endTick;
    sequence.endUs = time.endUs;
    // Moved only after the loop above has made its last conversion with the map.
    sequence.tempo = std::move(time.map);
    return true;
}

bool ReadSequence(const uint8_t* data, size_t size, Sequence& sequence, std::string& error)
{
    sequence = Sequence{};
    const std::span<const uint8_t> smf = UnwrapRiffMidi({data, data ? size : 0});
    CSong song;
    const LoadOutcome outcome = ReadSong(smf, song);
    if (!outcome.headerAccepted) {
        error = LoadCodeMessage(outcome.code);
        return false;
    }
    // With at least one track read, a load error does not stop playback and leaves error unset.
    if (outcome.code != kLoadHeaderOk && song.m_arrTracks.empty()) {
        error = LoadCodeMessage(outcome.code);
        return false;
    }
    return BuildSequence(song, sequence, error);
}

}  // namespace korvanel::seq
