// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for recording: raw bytes as an input device delivers them, through the
// input's filter (PackInputMessage) into recorded events (Recorder), then the take
// saved and read back as the program does:
//  - only whole short messages pass, and what passes unpacks to the bytes received;
//  - each passed message gives one event, with the note-on-velocity-0 rule, and its
//    delta is the gap since the latest time stamp (never negative, at most what a
//    file holds);
//  - the finished take, written as a Standard MIDI File, loads whole as the same
//    events, and writing it again gives the same bytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/midi_message.h"
#include "record/recorder.h"

namespace {

constexpr const char* kTarget = "record_fuzz";

void Require(bool condition, const char* what)
{
    korvanel::fuzz::Require(condition, kTarget, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvanel::fuzz::Input in(data, size);
    korvanel::Recorder recorder;
    recorder.Start();
    const size_t fixed = recorder.EventCount();
    uint32_t time = 0;
    uint32_t latest = 0;
    int64_t deltas = 0;
    size_t passed = 0;
    while (in.Remaining() > 0) {
        // Each message: how its time stamp moves (mostly forward; sometimes it comes
        // late, an earlier stamp, or after a long pause), a length, the bytes.
        const uint8_t step = in.Byte();
        switch (step % 8) {
        case 0: time -= std::min<uint32_t>(time, in.U16()); break;
        case 1: time += in.U32() % 0x20000000u; break;
        default: time += in.U16() % 2000u; break;
        }
        const auto span = in.Bytes(in.Byte() % 5);
        const std::vector<uint8_t> bytes(span.begin(), span.end());
        const auto packed = korvanel::midi::PackInputMessage(bytes.data(), bytes.size());
        if (!packed) continue;
        uint8_t unpacked[3] = {};
        const size_t length = korvanel::midi::UnpackShortMessage(*packed, unpacked);
        Require(length == bytes.size(), "a passed message is not whole");
        for (size_t i = 0; i < length; ++i) Require(unpacked[i] == bytes[i], "a passed message changed");

        const korvanel::Recorder::Stored stored = recorder.Receive(time, *packed);
        const korvanel::ReceivedMessage& received = stored.received;
        Require(stored.stored, "a message of a take in milliseconds was not stored");
        ++passed;
        const uint32_t gap = time > latest ? time - latest : 0;
        Require(received.event.m_lDelta == int32_t(std::min(gap, korvanel::kMaxRecordedDelta)), "delta");
        deltas += gap;
        if (time > latest) latest = time;
        Require(received.prevTime == latest, "the recorder's clock is not the latest time stamp");
        const bool silentNoteOn = (bytes[0] & 0xF0) == 0x90 && length == 3 && bytes[2] == 0;
        Require(received.status == (silentNoteOn ? uint8_t(0x80 | (bytes[0] & 0x0F)) : bytes[0]), "status");
        Require(received.event.m_bStatus == received.status, "stored status");
    }
    Require(recorder.EventCount() == fixed + passed, "one event per passed message");
    Require(deltas == int64_t(latest), "the gaps do not add up to the latest time stamp");

    const CSong song = recorder.FinishSong();
    Require(song.m_wDivision == korvanel::kRecordedDivision, "the take's header is not that of a take in milliseconds");
    const std::vector<uint8_t> written = korvanel::WriteSong(song);
    CSong again;
    const korvanel::LoadOutcome outcome = korvanel::ReadSong(written, again);
    Require(outcome.code == korvanel::kLoadHeaderOk, "the saved take does not load whole");
    Require(again.m_arrTracks.size() == 1, "the saved take lost its track");
    Require(again.m_arrTracks[0]->m_arrEvents == song.m_arrTracks[0]->m_arrEvents,
            "the saved take reads back other events");
    Require(korvanel::WriteSong(again) == written, "saving the take again gives other bytes");
    return 0;
}
