// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/song_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <new>

#include "document/shown_name.h"
#include "text/cp932.h"

namespace korvanel {
namespace {

// Turns a loaded song into a SongInfo record and prints that record as text or as JSON.
// SummarizeSong walks the tracks one after another, sorting events by status byte and picking up
// tempo, time signature, key and names from the meta events. The tempo changes of all tracks go
// into one map, so the length in seconds is worked out after the walk. SongInfoText and
// SongInfoJson read the finished record and never go back to the song.
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;

// Channel messages are told apart by their high nibble alone, so 0x93 is a note-on whatever its
// channel. A note-on of velocity 0 still counts as a note-on, since the data bytes are not looked
// at.
EventKind KindOf(const CMIDIEvent& e)
{
    if (e.m_bStatus < 0xF0) {
        switch (e.m_bStatus & 0xF0) {
        case 0x80: return kNoteOff;
        case 0x90: return kNoteOn;
        case 0xA0: return kPolyPressure;
        case 0xB0: return kControlChange;
        case 0xC0: return kProgramChange;
        case 0xD0: return kChannelPressure;
        default: return kPitchBend;
        }
    }
    if (e.m_bStatus == 0xF0 || e.m_bStatus == 0xF7) return kSystemExclusive;
    if (e.m_bStatus == 0xFF) return kMeta;
    return kOtherSystem;
}

bool IsValidUtf8(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        // The lead byte gives the sequence length: 0xE2 >> 4 is 14, so three bytes. Stray
        // continuation bytes (0x80 to 0xBF) and 0xF8 up give 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // This must come before the reads of p[i + 1] below: it refuses a sequence cut off by the
        // end of the text. Lead bytes 0xC0 and 0xC1 could only spell ASCII in two bytes, which
        // UTF-8 forbids.
        if (len == 0 || i + len > n || (len == 2 && c < 0xC2)) return false;
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        // E0 followed by less than A0 is an overlong form; ED followed by A0 or more is a
        // surrogate half.
        if (len == 3 && ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0))) return false;
        // The same for four bytes: overlong forms below U+10000, and values past U+10FFFF.
        if (len == 4 && ((c == 0xF0 && p[i + 1] < 0x90) || c > 0xF4 || (c == 0xF4 && p[i + 1] >= 0x90))) return false;
        i += len;
    }
    return true;
}

std::string KeyName(int sharps, bool minor)
{
    // Both tables run from seven flats to seven sharps, indexed by sharps + 7: -3 gives index 4,
    // E♭ major or C minor.
    static const char* const kMajor[] = {"C♭", "G♭", "D♭", "A♭", "E♭", "B♭", "F", "C",
                                         "G",  "D",  "A",  "E",  "B",  "F♯", "C♯"};
    static const char* const kMinor[] = {"A♭", "E♭", "B♭", "F",  "C",  "G",  "D", "A",
                                         "E",  "B",  "F♯", "C♯", "G♯", "D♯", "A♯"};
    // Keeps the index within the tables; a count of 9 comes out as "9 major".
    if (sharps < -7 || sharps > 7) return std::to_string(sharps) + (minor ? " minor" : " major");
    return std::string((minor ? kMinor : kMajor)[sharps + 7]) + (minor ? " minor" : " major");
}

// Seconds at tick, from tempo changes (tick -> microseconds a quarter note).
double SecondsAt(uint64_t tick, const std::map<uint64_t, uint32_t>& tempos, int division)
{
    double seconds = 0;
    uint64_t at = 0;
    // 120 bpm, the MIDI default, holds until the first tempo change.
    uint32_t tempo = 500000;
    // Adds up stretches of constant tempo. With division 480, tick 1920 and a change to 250000 at
    // 960: 960 ticks at 500000 make 1 s, the other 960 make 0.5 s, 1.5 s in all. The division must
    // not be 0, which the caller checks.
    for (const auto& [when, value] : tempos) {
        // A change at or after the end adds nothing, and stopping here keeps the unsigned tick -
        // at from wrapping.
        if (when >= tick) break;
        seconds += double(when - at) * tempo / 1e6 / division;
        at = when;
        tempo = value;
    }
    return seconds + double(tick - at) * tempo / 1e6 / division;
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

void AppendJsonString(std::string& out, const std::string& text)
{
    out.push_back('"');
    // Unsigned, because as a signed char the bytes of a UTF-8 character would be negative and fall
    // under the control-character test. Bytes from 0x80 up are copied as they are, so the text
    // must already be UTF-8.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.push_back(char(c));
        }
    }
    out.push_back('"');
}

}  // namespace

const char* EventKindName(size_t kind)
{
    // In the order of EventKind, which indexes it. The names also serve as JSON keys.
    static const char* const kNames[kEventKindCount] = {
        "note_off",         "note_on",    "poly_pressure",    "control_change", "program_change",
        "channel_pressure", "pitch_bend", "system_exclusive", "meta",           "other_system"};
    return kind < kEventKindCount ? kNames[kind] : "?";
}

std::string TextAsUtf8(const uint8_t* data, size_t size)
{
    if (IsValidUtf8(data, size)) return std::string(reinterpret_cast<const char*>(data), size);
    try {
        return Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, so that running out of memory is not taken for
        // a missing converter.
        throw;
    } catch (const std::exception&) {  // no CP932 converter: what is not ASCII is shown as unknown
        std::string out;
        for (size_t i = 0; i < size; ++i) out += data[i] < 0x80 ? std::string(1, char(data[i])) : "\xEF\xBF\xBD";
        return out;
    }
}

SongInfo SummarizeSong(const CSong& song, const LoadOutcome& outcome)
{
    SongInfo info;
    info.format = song.m_wFormat;
    info.tracksAnnounced = song.m_wTrackCount;
    info.tracksHeld = int(song.m_arrTracks.size());
    info.division = song.m_wDivision;
    info.loadedWhole = outcome.code == kLoadHeaderOk;
    if (!info.loadedWhole) info.loadMessage = LoadCodeMessage(outcome.code);

    std::map<uint64_t, uint32_t> tempos;  // the first tempo event at each tick counts
    // Tracks are walked in turn, so the first event met need not be the earliest. These hold the
    // lowest tick so far; at equal ticks the earlier track wins.
    uint64_t firstTempoTick = UINT64_MAX, firstTimeTick = UINT64_MAX, firstKeyTick = UINT64_MAX;
    uint32_t firstTempo = 0;
    for (const auto& track : song.m_arrTracks) {
        uint64_t tick = 0;
        bool named = false;
        std::string name;
        for (const CMIDIEvent& e : track->m_arrEvents) {
            tick += uint32_t(e.m_lDelta);
            const EventKind kind = KindOf(e);
            ++info.events[kind];
            if (kind != kMeta) continue;
            const CByteArray& d = e.m_arrData;
            // A separate flag, since an empty first name still counts and a later one must not
            // replace it.
            if (e.m_bData1 == kMetaTrackName && !named) {
                name = TextAsUtf8(d.data(), d.size());
                named = true;
            } else if (e.m_bData1 == kMetaTempo && d.size() >= 3) {
                // Big-endian: 07 A1 20 is 500000.
                const uint32_t tempo = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
                ++info.tempoEvents;
                // A zero tempo is counted as an event but kept out of the map and of firstTempo,
                // which is a divisor below.
                if (tempo != 0) tempos.emplace(tick, tempo);
                if (tick < firstTempoTick && tempo != 0) {
                    firstTempoTick = tick;
                    firstTempo = tempo;
                }
            } else if (e.m_bData1 == kMetaTimeSignature && d.size() >= 2 && tick < firstTimeTick) {
                firstTimeTick = tick;
                // The second byte is a power of two: 6 and 3 give "6/8". From 31 up a "?" stands
                // in, which bounds the shift.
                info.timeSignature = std::to_string(d[0]) + "/" + (d[1] < 31 ? std::to_string(1u << d[1]) : "?");
            } else if (e.m_bData1 == kMetaKeySignature && d.size() >= 2 && tick < firstKeyTick) {
                firstKeyTick = tick;
                // The count is a signed byte: FD 00 is -3, E♭ major.
                info.keySignature = KeyName(int8_t(d[0]), d[1] != 0);
            }
        }
        info.ticks = std::max(info.ticks, tick);
        // Pushed even when empty, so that positions match track numbers.
        info.trackNames.push_back(name);
    }
    for (uint64_t count : info.events) info.eventCount += count;
    if (firstTempo != 0) {
        info.tempoGiven = true;
        info.firstTempoBpm = 60e6 / firstTempo;
    }
    // With the top bit set tempo plays no part: E7 28 is 25 frames of 40 ticks, 1000 ticks a
    // second. Zero ticks a frame, like a division of 0, leaves seconds unset.
    if (info.division & 0x8000) {
        // SMPTE time: frames a second (29 is 29.97) times ticks a frame.
        const int fps = -int8_t(info.division >> 8);
        const int perFrame = info.division & 0xFF;
        if (fps > 0 && perFrame > 0) info.seconds = double(info.ticks) / ((fps == 29 ? 29.97 : fps) * perFrame);
    } else if (info.division > 0) {
        info.seconds = SecondsAt(info.ticks, tempos, info.division);
    }
    return info;
}

std::string SongInfoText(const SongInfo& info, const std::string& name)
{
    // Names as ls -b shows them, so that a newline or an escape sequence in a file's
    // name or a track's name neither breaks the lines nor reaches the terminal.
    std::string out = "file: " + ShownName(name) + "\n";
    out += "format: " + std::to_string(info.format) + "\n";
    out += "tracks: " + std::to_string(info.tracksHeld) + " (announced " + std::to_string(info.tracksAnnounced) + ")\n";
    out += "division: " + std::to_string(info.division) + "\n";
    out += "duration: " + (info.seconds ? Number(*info.seconds) + " s, " : std::string("unknown, ")) +
           std::to_string(info.ticks) + " ticks\n";
    out += "tempo: " + Number(info.firstTempoBpm) + " bpm" + (info.tempoGiven ? "" : " (none given)") + ", " +
           std::to_string(info.tempoEvents) + (info.tempoEvents == 1 ? " tempo event\n" : " tempo events\n");
    out += "time signature: " + (info.timeSignature.empty() ? std::string("none") : info.timeSignature) + "\n";
    out += "key signature: " + (info.keySignature.empty() ? std::string("none") : info.keySignature) + "\n";
    for (size_t i = 0; i < info.trackNames.size(); ++i)
        out += "track " + std::to_string(i + 1) + ": " + ShownName(info.trackNames[i]) + "\n";
    out += "events: " + std::to_string(info.eventCount);
    // Kinds with no events are left out here, whereas the JSON lists them with 0.
    for (size_t k = 0; k < kEventKindCount; ++k)
        if (info.events[k]) out += std::string(", ") + EventKindName(k) + " " + std::to_string(info.events[k]);
    out += "\n";
    out += "loaded whole: " + std::string(info.loadedWhole ? "yes" : "no (" + info.loadMessage + ")") + "\n";
    return out;
}

std::string SongInfoJson(const SongInfo& info, const std::string& name)
{
    // "schema" numbers the set of keys and their meaning (korvanel-cli(1)): a key added
    // keeps it, a key changed or removed raises it.
    std::string out = "{\"schema\":" + std::to_string(kSongInfoJsonSchema) + ",\"file\":";
    // A file name may be in any bytes, so it is converted here; the track names were converted by
    // SummarizeSong.
    AppendJsonString(out, TextAsUtf8(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
    out += ",\"format\":" + std::to_string(info.format);
    out += ",\"tracks_announced\":" + std::to_string(info.tracksAnnounced);
    out += ",\"tracks\":" + std::to_string(info.tracksHeld);
    out += ",\"division\":" + std::to_string(info.division);
    out += ",\"duration_ticks\":" + std::to_string(info.ticks);
    out += ",\"duration_seconds\":" + (info.seconds ? Number(*info.seconds) : std::string("null"));
    out += ",\"first_tempo_bpm\":" + Number(info.firstTempoBpm);
    out += ",\"tempo_given\":" + std::string(info.tempoGiven ? "true" : "false");
    out += ",\"tempo_events\":" + std::to_string(info.tempoEvents);
    out += ",\"time_signature\":";
    if (info.timeSignature.empty())
        out += "null";
    else
        AppendJsonString(out, info.timeSignature);
    out += ",\"key_signature\":";
    if (info.keySignature.empty())
        out += "null";
    else
        AppendJsonString(out, info.keySignature);
    out += ",\"track_names\":[";
    for (size_t i = 0; i < info.trackNames.size(); ++i) {
        if (i) out += ",";
        AppendJsonString(out, info.trackNames[i]);
    }
    out += "],\"events\":{\"total\":" + std::to_string(info.eventCount);
    for (size_t k = 0; k < kEventKindCount; ++k)
        out += std::string(",\"") + EventKindName(k) + "\":" + std::to_string(info.events[k]);
    out += "},\"loaded_whole\":" + std::string(info.loadedWhole ? "true" : "false");
    out += ",\"error\":";
    if (info.loadedWhole)
        out += "null";
    else
        AppendJsonString(out, info.loadMessage);
    out += "}\n";
    return out;
}

}  // namespace korvanel
