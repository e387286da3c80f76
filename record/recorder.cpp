// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/recorder.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace korvanel {
namespace {
// Records incoming MIDI messages into the single track of a song. Start lays down three fixed
// events, Receive converts each message to an event with its delta and appends it, and Finish or
// FinishSong adds the end of track. With TakeBars, input milliseconds are first mapped to ticks of
// a beat grid, and m_dwPrevTime then holds ticks instead of milliseconds.
constexpr uint8_t kTimeSignature[] = {0xFF, 0x58, 0x04, 0x02, 0x18, 0x08};
constexpr uint8_t kKeySignature[] = {0xFF, 0x59, 0x00, 0x00};
constexpr uint8_t kTempo[] = {0xFF, 0x51, 0x0F, 0xA0, 0x00};

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
}  // namespace

// DropCountInNote uses the size of this table to skip the fixed events at the start of a track.
const std::array<FixedEventBytes, 3> kRecordedFixedEvents = {{
    {kTimeSignature, int(sizeof kTimeSignature)},
    {kKeySignature, int(sizeof kKeySignature)},
    {kTempo, int(sizeof kTempo)},
}};

// The first byte becomes the status, the second m_bData1 and the rest the data, so five bytes
// leave three in m_arrData.
CMIDIEvent MakeFixedEvent(const uint8_t* bytes, int count)
{
    CMIDIEvent event;
    if (count > 0) event.m_bStatus = bytes[0];
    if (count > 1) event.m_bData1 = bytes[1];
    if (count > 2) event.m_arrData.assign(bytes + 2, size_t(count - 2));
    return event;
}

CMIDIEvent MakeRecordedEndOfTrack()
{
    CMIDIEvent event;
    // The track ends one time unit after its last event.
    event.m_lDelta = 1;
    event.m_bStatus = 0xFF;
    event.m_bData1 = 0x2F;
    return event;
}

// Unpacks a message with its status in the lowest byte. A time of 1500 after 1200 gives a delta of
// 300.
ReceivedMessage ConvertReceived(uint32_t time, uint32_t message, uint32_t prevTime)
{
    uint8_t status = message & 0xFF;
    const uint8_t d1 = (message >> 8) & 0xFF;
    const uint8_t d2 = (message >> 16) & 0xFF;
    const uint8_t kind = status & 0xF0;
    // A note on with velocity 0 means note off: 0x93 becomes 0x83. DropCountInNote relies on this
    // to recognise the end of a note.
    if (kind == kNoteOn && d2 == 0) status = uint8_t(kNoteOff | (status & 0x0F));

    ReceivedMessage out{};
    // A longer pause than a file can hold (about 74.5 hours) is stored as the longest
    // delta there is; the song goes on from the new time stamp.
    const uint32_t gap = time >= prevTime ? time - prevTime : 0;
    out.event.m_lDelta = int32_t(gap < kMaxRecordedDelta ? gap : kMaxRecordedDelta);
    out.event.m_bStatus = status;
    out.event.m_bData1 = d1;
    // Program change and channel pressure carry one data byte; everything else,
    // system messages included, is kept as a three-byte message.
    if (kind != kProgramChange && kind != kChannelPressure) out.event.m_arrData.push_back(d2);
    out.status = status;
    out.data1 = d1;
    out.data2 = d2;
    // The reference time never goes back. After 1000, a stamp of 990 gets delta 0 and leaves 1000
    // in place, so a following 1010 gets delta 10.
    out.prevTime = time >= prevTime ? time : prevTime;
    return out;
}

std::string RecordingTitle(uint32_t time, uint32_t message)
{
    const long ms = long(time);
    const unsigned status = message & 0xFF, d1 = (message >> 8) & 0xFF, d2 = (message >> 16) & 0xFF;
    const char* format = "録音中 %ld ms - %x %x %x";
    // The first call only measures; its result leaves out the terminating null, hence the + 1 in
    // the second call.
    const int length = std::snprintf(nullptr, 0, format, ms, status, d1, d2);
    std::string text(size_t(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, ms, status, d1, d2);
    return text;
}

void SetRecordedHeader(CSong& song)
{
    song.m_wFormat = kRecordedFormat;
    song.m_wTrackCount = kRecordedTrackCount;
    song.m_wDivision = kRecordedDivision;
}

// Maps an input time to the nearest tick counted from tickZeroClockUs. One usPerQuarter after that
// point gives kBarsDivision ticks.
uint32_t TakeBars::TickOf(uint32_t inputMs) const
{
    const int64_t us = inputStartClockUs + int64_t{inputMs} * 1000 - tickZeroClockUs;
    // Everything up to tick zero, the count-in included, lands on tick 0. The second test guards
    // the division below.
    if (us <= 0 || usPerQuarter == 0) return 0;
    const int64_t half = usPerQuarter / 2;
    const int64_t tick = (us * kBarsDivision + half) / usPerQuarter;
    // A tick too large for 32 bits stays at the maximum instead of wrapping to a small one.
    return tick < int64_t{UINT32_MAX} ? uint32_t(tick) : UINT32_MAX;
}

TakeBars MakeTakeBars(int64_t firstBeatUs, int64_t beatUs, int beatsPerBar, int64_t inputStartClockUs)
{
    TakeBars bars;
    // The upper limit is the largest value that fits the three tempo bytes; the lower one keeps
    // the divisor above zero.
    bars.usPerQuarter = uint32_t(std::clamp<int64_t>(beatUs, 1, 0xFFFFFF));
    bars.beatsPerBar = std::max(beatsPerBar, 1);
    bars.inputStartClockUs = inputStartClockUs;
    // Tick zero comes one bar after the first beat: with a first beat at 0, beats of 500000 and
    // four to the bar, it is at 2000000.
    bars.tickZeroClockUs = firstBeatUs + int64_t{bars.usPerQuarter} * bars.beatsPerBar;
    return bars;
}

bool TakeBars::InCountIn(uint32_t inputMs) const
{
    // Compares clock times, not ticks, because an input just after tick zero can also round to
    // tick 0.
    return inputStartClockUs + int64_t{inputMs} * 1000 < tickZeroClockUs;
}

// Removes the note on that a count-in note off belongs to, searching backwards. On false nothing
// has changed, and Receive stores the message as usual.
bool DropCountInNote(CMIDITrack& track, const CMIDIEvent& noteOff)
{
    if ((noteOff.m_bStatus & 0xF0) != kNoteOff) return false;
    const uint8_t noteOn = uint8_t(kNoteOn | (noteOff.m_bStatus & 0x0F));
    auto& events = track.m_arrEvents;
    // The latest note on of that key, after the fixed events: everything there came
    // during the count-in too, at tick 0.
    for (size_t i = events.size(); i-- > kRecordedFixedEvents.size();) {
        if (events[i].m_bStatus == noteOn && events[i].m_bData1 == noteOff.m_bData1) {
            // An event with delta 0 can go without shifting the events after it.
            events.erase(events.begin() + std::ptrdiff_t(i));
            return true;
        }
    }
    return false;
}

std::array<CMIDIEvent, 3> MakeBarsFixedEvents(const TakeBars& bars)
{
    // The beat count has one byte in the event, so 300 beats would be written as 255.
    const uint8_t beats = uint8_t(std::clamp(bars.beatsPerBar, 1, 255));
    const uint32_t tempo = std::min<uint32_t>(bars.usPerQuarter, 0xFFFFFF);
    const uint8_t timeSignature[] = {0xFF, 0x58, beats, 0x02, 0x18, 0x08};
    // Highest byte first: 500000 is 0x07A120 and becomes 07 A1 20.
    const uint8_t tempoBytes[] = {0xFF, 0x51, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)};
    return {MakeFixedEvent(timeSignature, int(sizeof timeSignature)),
            MakeFixedEvent(kKeySignature, int(sizeof kKeySignature)),
            MakeFixedEvent(tempoBytes, int(sizeof tempoBytes))};
}

void SetBarsHeader(CSong& song)
{
    SetRecordedHeader(song);
    // Must follow SetRecordedHeader, which sets the division too.
    song.m_wDivision = kBarsDivision;
}

// Converts the last stamp to microseconds, counted from tick zero when recording in bars. The tick
// division rounds down.
int64_t Recorder::PrevTimeUs() const
{
    if (!m_bars) return int64_t{m_dwPrevTime} * 1000;
    return int64_t{m_dwPrevTime} * m_bars->usPerQuarter / kBarsDivision;
}

void Recorder::Start(const TakeBars& bars)
{
    // Set before any input arrives, since Receive and PrevTimeUs choose their unit by it. Starting
    // again discards an unfinished take.
    m_bars = bars;
    m_take = CSong{};
    SetBarsHeader(m_take);
    auto track = std::make_unique<CMIDITrack>();
    for (CMIDIEvent& fixed : MakeBarsFixedEvents(bars)) track->m_arrEvents.push_back(std::move(fixed));
    m_take.m_arrTracks.push_back(std::move(track));
    m_dwPrevTime = 0;
}

void Recorder::Start()
{
    // Without this, a take after one in bars would still count ticks.
    m_bars.reset();
    m_take = CSong{};
    SetRecordedHeader(m_take);
    auto track = std::make_unique<CMIDITrack>();
    for (const auto& fixed : kRecordedFixedEvents)
        track->m_arrEvents.push_back(MakeFixedEvent(fixed.bytes, fixed.count));
    m_take.m_arrTracks.push_back(std::move(track));
    m_dwPrevTime = 0;
}

Recorder::Stored Recorder::Receive(uint32_t time, uint32_t message)
{
    // In bars the deltas count ticks; the rules of ConvertReceived hold for them alike.
    Stored out{ConvertReceived(m_bars ? m_bars->TickOf(time) : time, message, m_dwPrevTime)};
    // The caller gets the converted message even when nothing is being recorded, but the reference
    // time stays as it was.
    if (!IsRecording()) return out;
    m_dwPrevTime = out.received.prevTime;
    CMIDITrack& track = *m_take.m_arrTracks[0];
    // A note begun and ended within the count-in leaves no trace. One still held at tick zero
    // keeps its note on at tick 0, and its later note off is stored.
    if (m_bars && m_bars->InCountIn(time) && DropCountInNote(track, out.received.event)) return out;
    track.m_arrEvents.push_back(out.received.event);
    out.stored = true;
    return out;
}

std::unique_ptr<CMIDITrack> Recorder::Finish()
{
    m_dwPrevTime = 0;
    if (!IsRecording()) return nullptr;
    std::unique_ptr<CMIDITrack> track = std::move(m_take.m_arrTracks[0]);
    // The moved-from slot would otherwise stay in the list as a null track.
    m_take.m_arrTracks.clear();
    track->m_arrEvents.push_back(MakeRecordedEndOfTrack());
    return track;
}

CSong Recorder::FinishSong()
{
    CSong song;
    // The header is filled in even without a recording; the song then has no track.
    SetHeader(song);
    if (std::unique_ptr<CMIDITrack> track = Finish()) song.m_arrTracks.push_back(std::move(track));
    return song;
}

void Recorder::SetHeader(CSong& song) const
{
    song.m_wFormat = m_take.m_wFormat;
    song.m_wTrackCount = m_take.m_wTrackCount;
    song.m_wDivision = m_take.m_wDivision;
}

CSong Recorder::FinishedCopy() const
{
    CSong song;
    SetHeader(song);
    if (!IsRecording()) return song;
    // Copies the track's events, so the end of track goes to the copy alone and the take can go on
    // recording.
    song.m_arrTracks.push_back(std::make_unique<CMIDITrack>(*m_take.m_arrTracks[0]));
    song.m_arrTracks[0]->m_arrEvents.push_back(MakeRecordedEndOfTrack());
    return song;
}

}  // namespace korvanel
