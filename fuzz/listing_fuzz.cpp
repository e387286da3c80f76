// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the detail listing of a loaded song, in both of its encodings:
//  - the lines are the header lines, a heading per track and one line per event, in
//    the song's order, and each event's line is EventLine of that event;
//  - the log bytes are every line followed by CR LF (a line keeps the bytes of a text
//    event or a file name as they are, CR and LF included, as the log has them), and
//    the streamed chunks put together are the same bytes;
//  - every line read as UTF-8 (the command line's listing and the screen) is valid
//    UTF-8 with no control character but tab, so it shows as one line.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "text/cp932.h"
#include "sarbelin/listing.h"

namespace {

constexpr const char* kTarget = "listing_fuzz";

void Require(bool condition, const char* what)
{
    korvanel::fuzz::Require(condition, kTarget, what);
}

// True for well-formed UTF-8 without C0 controls (tab allowed) or DEL.
bool CleanUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        else
            return false;
        if (i + size_t(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvanel::fuzz::Input in(data, size);
    // Any bytes as the path: a file name on Linux need not be UTF-8.
    const std::string path = in.String();
    CSong song;
    korvanel::fuzz::MakeSong(in, song);

    const korvanel::Listing listing = korvanel::BuildListing(path, song);
    size_t events = 0;
    for (const auto& track : song.m_arrTracks) events += track->m_arrEvents.size();
    const size_t headerLines = 4 + (song.m_wTrackCount != song.m_arrTracks.size() ? 1 : 0);
    Require(listing.LineCount() == headerLines + song.m_arrTracks.size() + events, "line count");

    std::string joined;
    size_t longest = 0;
    for (size_t i = 0; i < listing.LineCount(); ++i) {
        const std::string_view line = listing.Line(i);
        if (line.size() > listing.Line(longest).size()) longest = i;
        joined.append(line);
        joined.append("\r\n");
        Require(CleanUtf8(korvanel::Cp932ToUtf8(line)), "a line read as UTF-8 is not clean UTF-8");
    }
    Require(listing.LineCount() == 0 || listing.LongestLine() == longest, "longest line");
    const auto bytes = listing.LogBytes();
    Require(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == joined,
            "log bytes are not the lines with CR LF");

    size_t index = headerLines;
    for (const auto& track : song.m_arrTracks) {
        ++index;  // the track's heading
        for (const CMIDIEvent& event : track->m_arrEvents)
            Require(listing.Line(index++) == korvanel::EventLine(event), "an event's line is not its EventLine");
    }

    std::string streamed;
    const bool whole = korvanel::StreamListing(path, song, [&](const korvanel::Listing& chunk) {
        const auto part = chunk.LogBytes();
        streamed.append(reinterpret_cast<const char*>(part.data()), part.size());
        return true;
    });
    Require(whole, "the stream stopped by itself");
    Require(streamed == joined, "streamed chunks differ from the listing");
    return 0;
}
