// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/listing/printf_listing.h"

#include <cstdio>

#include "text/cp932.h"

namespace {

using korvanel::Utf8ToCp932;

// Builds a song's whole listing in memory as CP932 text with CR LF line ends. PrintfListing writes
// the header lines, then a heading and the events of each track, choosing a line's form from the
// status byte and, for meta events, from the type and data length. Line formats the bounded lines,
// while MetaData builds those that carry an event's raw bytes. Formats holds the converted texts
// that the calls share.
struct Formats {
    std::string fileName = Utf8ToCp932("ファイル名=");
    std::string format = Utf8ToCp932("フォーマット=%d");
    std::string trackCount = Utf8ToCp932("トラック数=%d");
    std::string mismatch = Utf8ToCp932("ヘッダと実際のトラック数が異なります=%d/%d");
    std::string heading = Utf8ToCp932("--- トラックの先頭 --- 長さ=%d");
    std::string channel3 = "<%6ld> %s %02X %02X %02X";
    std::string channel2 = "<%6ld> %s %02X %02X";
    std::string system = Utf8ToCp932("SysEvent: <%6ld> ステータス=%02X 種類=%02X 長さ=%04x");
    std::string end = Utf8ToCp932("<%6ld> トラック終わり %02X %02X");
    std::string tempo = Utf8ToCp932("<%6ld> テンポ %ld μ秒/四分音符");
    std::string time = Utf8ToCp932("<%6ld> 拍子=%d/%d (MIDIｸﾛｯｸ=%d 32分音符=%d)");
    std::string key = Utf8ToCp932("<%6ld> キー %s");
    std::string badKey = Utf8ToCp932("<%6ld> キー?? %d");
    // Indexed by the status byte's high four bits: 0 to 7 are no status, 8 to 14 the channel
    // messages. Entry 15 stays empty, since statuses from 0xF0 up take other branches.
    std::string names[16];
    Formats()
    {
        for (int i = 0; i < 8; ++i) names[i] = Utf8ToCp932("不明ﾞ");
        const char* channel[] = {"ﾉｰﾄｵﾌ",        "ﾉｰﾄｵﾝ",       "ﾎﾟﾘﾌｫﾆｯｸｷｰﾌﾟﾚｯｼｬ", "ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ",
                                 "ﾌﾟﾛｸﾞﾗﾑﾁｪﾝｼﾞ", "ﾁｬﾝﾈﾙﾌﾟﾚｯｼｬ", "ﾋﾟｯﾁﾍﾞﾝﾄﾞ"};
        for (int i = 0; i < 7; ++i) names[8 + i] = Utf8ToCp932(channel[i]);
    }
};

// The arguments reach snprintf unchecked against the run-time format, so callers must pass the
// exact types: long for %ld, int for %d.
template <class... Args>
void Line(std::string& out, const std::string& format, Args... args)
{
    char buffer[512];  // every formatted line here is far shorter; snprintf cuts, never overflows
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
    // n is the length of the whole formatted text, so a line must fit the buffer; unbounded text
    // such as the path is appended without Line.
    out.append(buffer, static_cast<size_t>(n < 0 ? 0 : n));
    out += "\r\n";
}

void MetaData(std::string& out, bool asText, const char* label, const CMIDIEvent& e)
{
    char head[64];
    if (asText)
        std::snprintf(head, sizeof head, "<%6ld> %s ", long{e.m_lDelta}, label);
    else
        std::snprintf(head, sizeof head, "<%6ld> %s %02X %02X %02X:", long{e.m_lDelta}, label, e.m_bStatus, e.m_bData1,
                      unsigned(e.m_arrData.size()));
    std::string line = head;
    for (const uint8_t b : e.m_arrData) {
        char piece[8];
        std::snprintf(piece, sizeof piece, asText ? "%c" : " %02X", b);
        line += piece;  // "%c" of a zero byte ends the piece at once: nothing added
        // The limit counts the head too. A text line with delta 120 has a 10-byte head, so it is
        // cut after 247 data bytes, and the dots come even if that byte was the last.
        if (line.size() > 256) {
            line += "...";
            break;
        }
    }
    out += line;
    out += "\r\n";
}

}  // namespace

std::string PrintfListing(const std::string& path, const CSong& song)
{
    static const Formats f;
    std::string out;
    out += f.fileName + Utf8ToCp932(path) + "\r\n";
    Line(out, f.format, int{song.m_wFormat});
    Line(out, f.trackCount, int{song.m_wTrackCount});
    if (song.m_wTrackCount != song.m_arrTracks.size())
        Line(out, f.mismatch, int{song.m_wTrackCount}, int(song.m_arrTracks.size()));
    Line(out, std::string("Division=%d"), int{song.m_wDivision});
    // Indexed by the count of sharps (positive) or flats (negative) plus 7: -7 gives entry 0, 0
    // gives "C", 7 gives "C#".
    static const char* const keys[15] = {"B", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                         "G", "D",  "A",  "E",  "B",  "F#", "C#"};
    for (const auto& track : song.m_arrTracks) {
        Line(out, f.heading, int{track->m_lLength});
        for (const CMIDIEvent& e : track->m_arrEvents) {
            const long delta = e.m_lDelta;
            const CByteArray& d = e.m_arrData;
            if (e.m_bStatus < 0xF0) {
                const unsigned kind = e.m_bStatus >> 4;
                // These two kinds carry a single data byte; the others have their second in d[0],
                // shown as 00 when missing.
                if (kind == 0xC || kind == 0xD)
                    Line(out, f.channel2, delta, f.names[kind].c_str(), e.m_bStatus, e.m_bData1);
                else
                    Line(out, f.channel3, delta, f.names[kind].c_str(), e.m_bStatus, e.m_bData1, d.empty() ? 0 : d[0]);
            } else if (e.m_bStatus != 0xFF) {
                Line(out, f.system, delta, e.m_bStatus, e.m_bData1, unsigned(d.size()));
            } else if (e.m_bData1 >= 1 && e.m_bData1 <= 7) {
                MetaData(out, true, "", e);
            } else if (e.m_bData1 == 0x2F) {
                Line(out, f.end, delta, e.m_bStatus, e.m_bData1);
            } else if (e.m_bData1 == 0x51 && d.size() >= 3) {
                // Three bytes, high one first: 07 A1 20 gives 500000.
                Line(out, f.tempo, delta, long(d[0] << 16 | d[1] << 8 | d[2]));
            } else if (e.m_bData1 == 0x58 && d.size() >= 4 && d[1] < 31) {
                Line(out, f.time, delta, d[0], 1 << d[1], d[2], d[3]);
            } else if (e.m_bData1 == 0x59 && d.size() >= 2) {
                // The count is a signed byte: 0xFD is -3, which gives "Eb".
                const int sf = static_cast<int8_t>(d[0]);
                if (sf < -7 || sf > 7) {
                    Line(out, f.badKey, delta, sf);
                } else {
                    Line(out, f.key, delta, keys[sf + 7]);
                    // Line has already ended the line, so the mode goes in before its two bytes of
                    // CR LF.
                    out.insert(out.size() - 2, d[1] != 0 ? " Minor" : " Major");
                }
            } else if (e.m_bData1 == 0x51 || e.m_bData1 == 0x58 || e.m_bData1 == 0x59) {
                out += "(short event: not in the benchmark's files)\r\n";
            } else {
                MetaData(out, false, "MetaEvent", e);
            }
        }
    }
    return out;
}
