// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for korvanel-cli info (the summary of a loaded song) and the text of a
// file's strings:
//  - the counts agree with the song (tracks held, a name per track, events by kind add
//    up to all events); the length in seconds is a finite number, not negative;
//  - the JSON form is one valid JSON object on one line, whatever the file's name and
//    strings hold; the text form is "name: value" lines after "file: NAME", with no
//    control character, whatever the names hold;
//  - a file's text read as UTF-8 is valid UTF-8.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "summary/song_info.h"

namespace {

// Each input goes through one pass: the front bytes give a file name, the rest is loaded as a
// song, and the summary of that song is checked first as numbers, then as JSON, then as text. The
// checks run in order because a failed one aborts, so later steps may lean on what earlier ones
// proved. UTF-8 and JSON are judged by small readers written here, so the output is not measured
// by the code that produced it.
constexpr const char* kTarget = "info_fuzz";

void Require(bool condition, const char* what)
{
    korvanel::fuzz::Require(condition, kTarget, what);
}

// Reads one character per round: the lead byte gives the number of continuation bytes, their bits
// build the code point, and its range is checked last. Empty text is valid.
bool ValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // C0 and C1 could only begin overlong forms and F5 upward would pass 0x10FFFF, so they get
        // 9, the mark for no lead byte, as do stray continuation bytes.
        size_t extra = c < 0x80                   ? 0
                       : (c >= 0xC2 && c <= 0xDF) ? 1
                       : (c >= 0xE0 && c <= 0xEF) ? 2
                       : (c >= 0xF0 && c <= 0xF4) ? 3
                                                  : 9;
        // The last continuation byte must lie inside the text: with size 3, i 1 and extra 2, 3 >=
        // 3 fails. The added 1 lets a single byte at the end pass.
        if (extra == 9 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // E2 82 AC gives 0x02, then 0x82, then 0x20AC.
            cp = cp << 6 | (d & 0x3F);
        }
        // Refuses overlong forms (E0 80 80), surrogates (ED A0 80 gives 0xD800) and values past
        // the last code point (F4 90 80 80 gives 0x110000). Two-byte forms need no test, since C2
        // already starts at 0x80.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// A small strict JSON reader: true when text[pos...] holds one value.
class Json {
public:
    // Keeps a view only, so the text must outlive the reader.
    explicit Json(std::string_view text) : m_s(text) {}
    // Stops just behind the closing brace, so the caller also needs AtEnd to rule out trailing
    // text. After a comma another key must follow, which makes {"a":1,} fail.
    bool Object()
    {
        Blank();
        if (!Take('{')) return false;
        Blank();
        if (Take('}')) return true;
        for (;;) {
            Blank();
            if (!String()) return false;
            Blank();
            if (!Take(':') || !Value()) return false;
            Blank();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }
    bool AtEnd() const { return m_p == m_s.size(); }

private:
    bool Take(char c)
    {
        if (m_p < m_s.size() && m_s[m_p] == c) return ++m_p, true;
        return false;
    }
    // Line breaks are not skipped, so one between tokens makes the parse fail.
    void Blank()
    {
        while (m_p < m_s.size() && (m_s[m_p] == ' ' || m_s[m_p] == '\t')) ++m_p;
    }
    bool String()
    {
        if (!Take('"')) return false;
        while (m_p < m_s.size()) {
            // Unsigned, so that bytes from 0x80 up are not taken for control characters where char
            // is signed.
            const auto c = static_cast<unsigned char>(m_s[m_p++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            // The escaped character is consumed here, so \" does not end the string.
            if (c == '\\') {
                if (m_p >= m_s.size()) return false;
                const char e = m_s[m_p++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (m_p >= m_s.size() || !std::isxdigit(static_cast<unsigned char>(m_s[m_p++]))) return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool Number()
    {
        const size_t start = m_p;
        Take('-');
        while (m_p < m_s.size() && (std::isdigit(static_cast<unsigned char>(m_s[m_p])) || m_s[m_p] == '.' ||
                                    m_s[m_p] == 'e' || m_s[m_p] == 'E' || m_s[m_p] == '+' || m_s[m_p] == '-'))
            ++m_p;
        // The run must end in a digit: "-" and "1." fail, and so does an empty run, which is what
        // "inf" gives.
        return m_p > start && std::isdigit(static_cast<unsigned char>(m_s[m_p - 1]));
    }
    bool Word(std::string_view w)
    {
        if (m_s.substr(m_p, w.size()) != w) return false;
        m_p += w.size();
        return true;
    }
    // Nested arrays and objects recurse through here. The first character alone picks the branch,
    // so "nan" is tried as null and fails.
    bool Value()
    {
        Blank();
        if (m_p >= m_s.size()) return false;
        const char c = m_s[m_p];
        if (c == '"') return String();
        if (c == '{') return Object();
        if (c == '[') {
            ++m_p;
            Blank();
            if (Take(']')) return true;
            for (;;) {
                if (!Value()) return false;
                Blank();
                if (Take(']')) return true;
                if (!Take(',')) return false;
            }
        }
        if (c == 't') return Word("true");
        if (c == 'f') return Word("false");
        if (c == 'n') return Word("null");
        return Number();
    }

    std::string_view m_s;
    size_t m_p = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvanel::fuzz::Input in(data, size);
    const std::string name = in.String();  // any bytes, as a file name can be
    const auto rest = in.Rest();
    // The cut at 300 bytes may fall inside a multi-byte character; the result must be valid even
    // then.
    Require(ValidUtf8(korvanel::TextAsUtf8(rest.data(), rest.size() > 300 ? 300 : rest.size())),
            "a text read as UTF-8 is not UTF-8");

    CSong song;
    // The outcome is not required to be a success: whatever the song holds after a failed load is
    // summarized and checked too.
    const korvanel::LoadOutcome outcome = korvanel::ReadSong(rest, song);
    const korvanel::SongInfo info = korvanel::SummarizeSong(song, outcome);
    Require(info.tracksHeld == int(song.m_arrTracks.size()), "tracks held");
    Require(info.trackNames.size() == song.m_arrTracks.size(), "a name per track");
    uint64_t events = 0, byKind = 0;
    for (const auto& track : song.m_arrTracks) events += track->m_arrEvents.size();
    for (const uint64_t n : info.events) byKind += n;
    Require(info.eventCount == events && byKind == events, "events counted by kind do not add up");
    Require(info.loadedWhole == (outcome.headerAccepted && outcome.code == korvanel::kLoadHeaderOk), "loaded whole");
    if (info.seconds) Require(std::isfinite(*info.seconds) && *info.seconds >= 0, "length in seconds");
    Require(std::isfinite(info.firstTempoBpm) && info.firstTempoBpm > 0, "first tempo");
    for (const std::string& trackName : info.trackNames) Require(ValidUtf8(trackName), "a track name is not UTF-8");

    const std::string json = korvanel::SongInfoJson(info, name);
    // The first line break must be the last byte. Testing for empty first keeps back() and size()
    // - 1 valid.
    Require(!json.empty() && json.back() == '\n' && json.find('\n') == json.size() - 1, "JSON is not one line");
    Json reader(std::string_view(json).substr(0, json.size() - 1));
    Require(reader.Object() && reader.AtEnd(), "invalid JSON");
    Require(ValidUtf8(json), "JSON is not UTF-8");

    const std::string text = korvanel::SongInfoText(info, name);
    Require(text.rfind("file: ", 0) == 0, "the text does not start with the file");
    Require(!text.empty() && text.back() == '\n', "the text does not end with a whole line");
    size_t start = 0;
    while (start < text.size()) {
        // Always finds a line break, because the text was just shown to end with one.
        const size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, end - start);
        Require(line.find(": ") != std::string_view::npos, "a line that is no \"name: value\"");
        for (const char c : line)
            Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character shown");
        start = end + 1;
    }
    return 0;
}
