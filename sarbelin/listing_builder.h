// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listing's line maker, shared by the listing of a song (listing.cpp) and the
// listing made as a file's bytes are read (listing_stream.cpp). Internal to the listing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "document/memory_hint.h"
#include "document/shown_name.h"
#include "text/cp932.h"
#include "sarbelin/event_line.h"
#include "sarbelin/line_format.h"
#include "sarbelin/listing_lines.h"
#include "sarbelin/listing_texts.h"

namespace korvanel {


// Writes the lines at a cursor (m_p) into the listing's buffer. Each line's maker
// first makes sure the buffer holds room for the longest line of its kind, so the
// formatting itself never checks.
class ListingBuilder {
    // Room for an event's line and its CR LF.
    static constexpr size_t kMaxEventLine = kMaxEventLineBytes + 2;
    // Room for a header line: a fixed text, two numbers, CR LF.
    static constexpr size_t kMaxHeaderLine = 128;
    // Bytes per event line, on average, for sizing the buffer once.
    static constexpr size_t kBytesPerLineEstimate = 32;
    // A chunk of a streamed listing: small enough to stay in the cache's reach and to be
    // reused without new pages, large enough that the sink is called rarely.
    static constexpr size_t kChunkBytes = size_t(1) << 20;
    static constexpr size_t kChunkLines = kChunkBytes / 16;

public:
    // Without a sink the whole listing goes into out; with one, out holds a chunk of
    // whole lines at a time, handed to the sink whenever it is full.
    explicit ListingBuilder(Listing& out, const ListingSink* sink = nullptr)
        : m_out(out), m_t(Cp932Texts()), m_sink(sink)
    {}

    // The whole listing of song; false when the sink asked to stop.
    bool FillList(const std::string& path, const CSong& song)
    {
        size_t events = 0;
        for (const auto& track : song.m_arrTracks)
            if (track) events += track->m_arrEvents.size();
        Start(path, song.m_arrTracks.size(), events);
        Header(song.m_wFormat, song.m_wTrackCount, song.m_arrTracks.size(), song.m_wDivision);
        for (const auto& track : song.m_arrTracks) {
            if (!track) continue;  // the document never holds an empty slot
            TrackHeading(track->m_lLength);
            for (const CMIDIEvent& event : track->m_arrEvents) {
                if (m_stopped) return false;
                AddEvent(event);
            }
        }
        return Finish();
    }

    // The steps of FillList, for a listing made as a file is read: Start, Header, then
    // for each track its heading and its events, and Finish.
    // Start sizes the buffer: for a whole listing from tracks and events (exact), for a
    // streamed one a chunk. path is the file's name (UTF-8).
    void Start(const std::string& path, size_t tracks, size_t events)
    {
        // The name as messages show it: a line feed in it would make a line of its own
        // in the log, which a careless reader might take for one of ours.
        m_cp932Path = Utf8ToCp932(ShownName(path));
        if (m_sink)
            Reserve(kChunkLines, kChunkBytes);
        else
            Reserve(5 + tracks + events,
                    m_cp932Path.size() + (6 + tracks) * kMaxHeaderLine + events * kBytesPerLineEstimate);
    }
    // The header lines: tracksRead is how many tracks the song holds.
    void Header(uint16_t format, uint16_t trackCount, size_t tracksRead, uint16_t division)
    {
        Begin(kMaxHeaderLine + m_cp932Path.size());
        Put(m_t.fileName);
        Put(m_cp932Path);
        End();
        HeaderValue(m_t.format, format);
        HeaderValue(m_t.trackCount, trackCount);
        if (size_t{trackCount} != tracksRead) {
            Begin(kMaxHeaderLine);
            Put(m_t.countMismatch);
            line_format::AppendDecimal(m_p, trackCount);
            *m_p++ = '/';
            line_format::AppendDecimal(m_p, static_cast<int64_t>(tracksRead));
            End();
        }
        HeaderValue("Division=", division);
    }
    void TrackHeading(int32_t length) { HeaderValue(m_t.trackHeading, length); }
    // Whether the sink asked to stop: no more lines are wanted.
    bool Stopped() const { return m_stopped; }
    // Hands the last chunk over; false when the sink asked to stop.
    bool Finish()
    {
        m_out.m_size = static_cast<size_t>(m_p - m_out.m_bytes.get());
        if (m_sink && m_out.m_lineCount > 0) Flush();
        return !m_stopped;
    }

    // One event's line alone (the buffer sized for it).
    void OneEvent(const CMIDIEvent& event)
    {
        Reserve(1, kMaxEventLine);
        AddEvent(event);
        m_out.m_size = static_cast<size_t>(m_p - m_out.m_bytes.get());
    }

    void AddEvent(const CMIDIEvent& event)
    {
        Begin(kMaxEventLine);
        m_p = WriteEventLine(m_p, event, m_t);
        End();
    }

private:
    // Room for lines lines (counted exactly) and about bytes bytes (the buffer grows
    // when the estimate falls short).
    void Reserve(size_t lines, size_t bytes)
    {
        m_out.m_ends = std::make_unique_for_overwrite<size_t[]>(lines);
        m_lineCapacity = lines;
        m_out.m_bytes = std::make_unique_for_overwrite<char[]>(bytes);
        AdviseHugePages(m_out.m_bytes.get(), bytes);
        m_p = m_out.m_bytes.get();
        m_end = m_p + bytes;
    }
    // Moves the lines into a buffer with room for at least need more bytes. Only
    // between lines (from Begin), so no line start needs moving.
    void Grow(size_t need)
    {
        char* const base = m_out.m_bytes.get();
        const size_t used = static_cast<size_t>(m_p - base);
        const size_t capacity = std::max(used + need, static_cast<size_t>(m_end - base) * 3 / 2);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        AdviseHugePages(bigger.get(), capacity);
        std::memcpy(bigger.get(), base, used);
        m_out.m_bytes = std::move(bigger);
        m_p = m_out.m_bytes.get() + used;
        m_end = m_out.m_bytes.get() + capacity;
    }
    // Starts a line of at most room bytes, CR LF included.
    void Begin(size_t room)
    {
        if (static_cast<size_t>(m_end - m_p) < room) {
            if (m_sink) Flush();
            if (static_cast<size_t>(m_end - m_p) < room) Grow(room);  // a line longer than a chunk
        }
        m_start = m_p;
    }
    // Hands the chunk's lines to the sink and starts the chunk afresh.
    void Flush()
    {
        m_out.m_size = static_cast<size_t>(m_p - m_out.m_bytes.get());
        if (!m_stopped && m_out.m_lineCount > 0 && !(*m_sink)(m_out)) m_stopped = true;
        m_p = m_out.m_bytes.get();
        m_out.m_size = m_out.m_lineCount = m_out.m_longest = 0;
        m_longestLength = 0;
    }
    void End()
    {
        const auto length = static_cast<size_t>(m_p - m_start);
        if (length > m_longestLength) {
            m_longestLength = length;
            m_out.m_longest = m_out.m_lineCount;
        }
        *m_p++ = '\r';
        *m_p++ = '\n';
        // The line count is exact (FillList), so this never runs past the array.
        if (m_out.m_lineCount < m_lineCapacity)
            m_out.m_ends[m_out.m_lineCount++] = static_cast<size_t>(m_p - m_out.m_bytes.get());
        if (m_sink && m_out.m_lineCount == m_lineCapacity) Flush();
    }
    void Put(std::string_view text) { line_format::Put(m_p, text); }

    void HeaderValue(std::string_view label, int64_t value)
    {
        Begin(kMaxHeaderLine);
        Put(label);
        line_format::AppendDecimal(m_p, value);
        End();
    }

    Listing& m_out;
    const ListingTexts& m_t;
    char* m_p = nullptr;      // where the next byte goes
    char* m_end = nullptr;    // end of the buffer
    char* m_start = nullptr;  // start of the line being made
    size_t m_lineCapacity = 0;
    size_t m_longestLength = 0;
    const ListingSink* m_sink;
    bool m_stopped = false;  // the sink asked to stop
    std::string m_cp932Path;
};

}  // namespace korvanel
