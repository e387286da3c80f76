#pragma once
// The player's own reading of a Standard MIDI File into a timed list of messages, the
// way a sequencer reads it: running status (kept across meta and system exclusive
// events, as most files expect), system exclusive with its length (F0 and F7 forms),
// meta events (tempo used, the rest skipped), format 0 and 1 merged by time, format 2
// played track after track, SMPTE division, unknown chunks skipped. It is tolerant: a
// truncated chunk or event ends its track, stray bytes are skipped; only a file that is
// no MIDI file at all, or one without a usable division, is refused.
//
// Plain C++, no toolkit. Times are integer microseconds from the start; ticks become
// time in one place (TempoMap).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvanel::seq {

struct TimedEvent {
    int64_t timeUs;
    uint32_t shortMsg;     // packed short message, or 0 for a system exclusive message
    uint32_t sysexOffset;  // into Sequence::sysex (F0 form: bytes begin with F0)
    uint32_t sysexLength;
};

struct Sequence {
    uint16_t format = 0;
    uint16_t tracks = 0;       // MTrk chunks read
    int16_t division = 0;      // as in the header
    std::vector<TimedEvent> events;  // sorted by time; equal times keep file order
    std::vector<uint8_t> sysex;
    int64_t endUs = 0;               // time of the last event (end of track included)
};

// Reads bytes into sequence. Returns false with the reason in plain words when the data
// cannot be played at all.
bool ReadSequence(const uint8_t* data, size_t size, Sequence& sequence, std::string& error);

// Tick-to-time conversion of one track (format 2) or of a whole song: tempo changes at
// tick positions. Each time is computed from the tempo segment it falls in, never by
// summing rounded steps.
class TempoMap {
public:
    explicit TempoMap(int16_t division);
    // Tempo (microseconds per quarter note) from tick on; changes must come in tick order.
    void SetTempo(uint64_t tick, uint32_t usPerQuarter);
    int64_t TimeUs(uint64_t tick) const;

private:
    struct Segment {
        uint64_t tick;
        int64_t timeUs;
        uint32_t usPerQuarter;
    };
    int64_t SegmentTime(const Segment& s, uint64_t tick) const;
    std::vector<Segment> m_segments;
    uint32_t m_ticksPerQuarter = 0;  // metrical division
    uint32_t m_ticksPerSecond = 0;   // SMPTE division: frames per second x ticks per frame
    bool m_dropFrame = false;        // 29.97 frames per second
};

}  // namespace korvanel::seq
