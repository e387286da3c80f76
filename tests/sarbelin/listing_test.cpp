// SPDX-License-Identifier: GPL-3.0-or-later
// The listing's lines against their exact bytes: one table of byte-built events for
// every line kind, the header lines, the log bytes, and the printf formats the lines
// are defined by.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cp932_ref.h"
#include "sarbelin/listing.h"
#include "tests/support/song_builder.h"

using korvanel::BuildListing;
using korvanel::EventLine;
using korvanel::Listing;
using korvanel::test::AddTrack;
using korvanel::test::Ev;
using korvanel::test::TextEv;

namespace {

// One row of the table: an event and the whole line it must give. The text in what names the row
// when the comparison fails.
struct LineCase {
    const char* what;
    CMIDIEvent event;
    std::string expected;  // UTF-8, except where raw bytes matter (see Raw)
    // Needed for a line that holds half a character, such as a lone 0x83 before the dots, since no
    // UTF-8 text converts to that.
    bool raw = false;      // expected holds the CP932 bytes themselves
};

std::string Expected(const LineCase& c)
{
    return c.raw ? c.expected : Cp932(c.expected);
}

// The inputs and lines too long to write out are built first; the table then gives the line kinds
// with their short, empty and out-of-range forms.
std::vector<LineCase> LineCases()
{
    const std::string sjisPiano = Cp932("ﾋﾟｱﾉ主旋律");
    std::vector<uint8_t> hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<uint8_t>(i);
    CMIDIEvent longHex = Ev(0, 0xFF, 0x7F);
    longHex.m_arrData.assign(hundred.data(), hundred.size());
    // A line is cut once it grows past 256 bytes. 28 + 76 * 3 = 256 is still within; the 77th data
    // byte makes 259 and ends it, so the dots bring the line to 262. The 64 is the full data
    // length, 100, in hexadecimal.
    std::string hexCut = "<     0> MetaEvent FF 7F 64:";  // 28 bytes, then 3 per data byte
    for (int i = 0; i < 77; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", i);
        hexCut += b;
    }
    hexCut += "...";
    // 0x12345 data bytes need five hexadecimal digits, which shows that four is the least width of
    // the length and not its limit.
    CMIDIEvent bigSys = Ev(0, 0xF0, 0x7E);
    bigSys.m_arrData.resize(0x12345);

    return {
        {"note on", Ev(48, 0x90, 0x3C, {0x64}), "<    48> ﾉｰﾄｵﾝ 90 3C 64"},
        {"note off", Ev(0, 0x8F, 0x3C, {0x00}), "<     0> ﾉｰﾄｵﾌ 8F 3C 00"},
        {"key pressure", Ev(1, 0xA0, 0x3C, {0x7F}), "<     1> ﾎﾟﾘﾌｫﾆｯｸｷｰﾌﾟﾚｯｼｬ A0 3C 7F"},
        {"control change", Ev(10, 0xB3, 0x07, {0x64}), "<    10> ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ B3 07 64"},
        {"program change", Ev(0, 0xC0, 0x05), "<     0> ﾌﾟﾛｸﾞﾗﾑﾁｪﾝｼﾞ C0 05"},
        {"program change ignores extra bytes", Ev(0, 0xC0, 0x05, {0x11}), "<     0> ﾌﾟﾛｸﾞﾗﾑﾁｪﾝｼﾞ C0 05"},
        {"channel pressure", Ev(0, 0xD9, 0x40), "<     0> ﾁｬﾝﾈﾙﾌﾟﾚｯｼｬ D9 40"},
        {"pitch bend", Ev(0, 0xEF, 0x00, {0x40}), "<     0> ﾋﾟｯﾁﾍﾞﾝﾄﾞ EF 00 40"},
        {"no channel status", Ev(0, 0x3C, 0x40, {0x10}), "<     0> 不明ﾞ 3C 40 10"},
        {"note on missing its velocity", Ev(0, 0x90, 0x3C), "<     0> ﾉｰﾄｵﾝ 90 3C ??"},
        {"seven-digit delta", Ev(1234567, 0x90, 0x3C, {0x64}), "<1234567> ﾉｰﾄｵﾝ 90 3C 64"},
        {"largest delta", Ev(INT32_MAX, 0x80, 0, {0}), "<2147483647> ﾉｰﾄｵﾌ 80 00 00"},
        {"negative delta as held", Ev(-5, 0x80, 0, {0}), "<    -5> ﾉｰﾄｵﾌ 80 00 00"},

        {"system exclusive", Ev(0, 0xF0, 0x43, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7}),
         "SysEvent: <     0> ステータス=F0 種類=43 長さ=000a"},
        {"escape, empty", Ev(960, 0xF7, 0x00), "SysEvent: <   960> ステータス=F7 種類=00 長さ=0000"},
        {"system length past four digits", bigSys, "SysEvent: <     0> ステータス=F0 種類=7E 長さ=12345"},

        {"end of track", Ev(0, 0xFF, 0x2F), "<     0> トラック終わり FF 2F"},
        {"tempo", Ev(0, 0xFF, 0x51, {0x07, 0xA1, 0x20}), "<     0> テンポ 500000 μ秒/四分音符"},
        {"slowest tempo", Ev(5, 0xFF, 0x51, {0xFF, 0xFF, 0xFF}), "<     5> テンポ 16777215 μ秒/四分音符"},
        {"short tempo", Ev(0, 0xFF, 0x51, {0x07, 0xA1}), "<     0> テンポ 07 A1 ?? μ秒/四分音符"},
        {"empty tempo", Ev(0, 0xFF, 0x51), "<     0> テンポ ?? ?? ?? μ秒/四分音符"},
        {"time signature", Ev(0, 0xFF, 0x58, {6, 3, 0x18, 8}), "<     0> 拍子=6/8 (MIDIｸﾛｯｸ=24 32分音符=8)"},
        {"time signature, exponent 0", Ev(0, 0xFF, 0x58, {3, 0, 24, 8}), "<     0> 拍子=3/1 (MIDIｸﾛｯｸ=24 32分音符=8)"},
        {"time signature, exponent 30", Ev(0, 0xFF, 0x58, {255, 30, 255, 255}),
         "<     0> 拍子=255/1073741824 (MIDIｸﾛｯｸ=255 32分音符=255)"},
        {"time signature, exponent 31", Ev(0, 0xFF, 0x58, {4, 31, 24, 8}),
         "<     0> 拍子=4/2^31 (MIDIｸﾛｯｸ=24 32分音符=8)"},
        {"time signature, exponent 255", Ev(0, 0xFF, 0x58, {4, 255, 24, 8}),
         "<     0> 拍子=4/2^255 (MIDIｸﾛｯｸ=24 32分音符=8)"},
        {"short time signature", Ev(0, 0xFF, 0x58, {4, 2}), "<     0> 拍子=4/4 (MIDIｸﾛｯｸ=?? 32分音符=?\?)"},
        {"empty time signature", Ev(0, 0xFF, 0x58), "<     0> 拍子=?\?/?? (MIDIｸﾛｯｸ=?? 32分音符=?\?)"},
        {"key, flats, minor", Ev(96, 0xFF, 0x59, {0xFD, 0x01}), "<    96> キー Eb Minor"},
        {"key, 7 flats", Ev(0, 0xFF, 0x59, {0xF9, 0x00}), "<     0> キー B Major"},
        {"key, C minor from the one table", Ev(0, 0xFF, 0x59, {0x00, 0x01}), "<     0> キー C Minor"},
        {"key, 7 sharps, mode 2", Ev(0, 0xFF, 0x59, {0x07, 0x02}), "<     0> キー C# Minor"},
        {"key out of range", Ev(0, 0xFF, 0x59, {0x08, 0x00}), "<     0> キー?? 8"},
        {"key out of range, negative", Ev(0, 0xFF, 0x59, {0xF8, 0x00}), "<     0> キー?? -8"},
        {"key without its mode", Ev(0, 0xFF, 0x59, {0xFD}), "<     0> キー Eb ??"},
        {"empty key", Ev(0, 0xFF, 0x59), "<     0> キー?? ??"},

        {"text event", TextEv(0, 0x01, "Hello"), "<     0>  Hello"},
        {"track name in Shift-JIS, byte for byte", TextEv(0, 0x03, sjisPiano), Cp932("<     0>  ") + sjisPiano, true},
        {"zero bytes in a text add nothing", TextEv(0, 0x05, std::string("A\0B\0", 4)), "<     0>  AB"},
        {"empty text", TextEv(0, 0x07, ""), "<     0>  "},
        {"meta 0x21", Ev(0, 0xFF, 0x21, {0x00}), "<     0> MetaEvent FF 21 01: 00"},
        {"sequence number", Ev(0, 0xFF, 0x00, {0x00, 0x01}), "<     0> MetaEvent FF 00 02: 00 01"},
        {"text type 0x08 is hexadecimal", TextEv(0, 0x08, "AB"), "<     0> MetaEvent FF 08 02: 41 42"},
        {"empty meta", Ev(0, 0xFF, 0x7F), "<     0> MetaEvent FF 7F 00:"},
        {"hexadecimal line cut after 256 bytes", longHex, hexCut},
        {"300-character text cut at 260 bytes", TextEv(0, 0x01, std::string(300, 'x')),
         "<     0>  " + std::string(247, 'x') + "..."},
        {"246 characters: 256 bytes, no cut", TextEv(0, 0x01, std::string(246, 'x')),
         "<     0>  " + std::string(246, 'x')},
        {"247 characters: the last byte still cuts", TextEv(0, 0x01, std::string(247, 'x')),
         "<     0>  " + std::string(247, 'x') + "..."},
        {"cut between the two bytes of a character", TextEv(0, 0x01, std::string(246, 'x') + "\x83\xCA" + "tail"),
         Cp932("<     0>  ") + std::string(246, 'x') + "\x83" + "...", true},
        {"a wide time column cuts earlier", TextEv(1234567, 0x01, std::string(300, 'x')),
         "<1234567>  " + std::string(246, 'x') + "..."},
    };
}

}  // namespace

TEST(ListingLines, EachEventKindGivesItsExactBytes)
{
    for (const LineCase& c : LineCases()) EXPECT_EQ(EventLine(c.event), Expected(c)) << c.what;
}

TEST(ListingLines, TheFixedTextsAreTheirShiftJisBytes)
{
    // Pinned as bytes, independent of any converter.
    EXPECT_EQ(EventLine(Ev(48, 0x90, 0x3C, {0x64})), "<    48> \xC9\xB0\xC4\xB5\xDD 90 3C 64");
    // Status 00 is no channel message, so it gets the name for unknown events, yet its three bytes
    // are still printed. The space after \xDE also ends that escape, which would otherwise take in
    // the hex digits that follow.
    EXPECT_EQ(EventLine(Ev(0, 0x00, 0, {0})), "<     0> \x95\x73\x96\xBE\xDE 00 00 00");
    EXPECT_EQ(EventLine(Ev(0, 0xFF, 0x51, {0x07, 0xA1, 0x20})),
              "<     0> \x83\x65\x83\x93\x83\x7C 500000 \x83\xCA\x95\x62/\x8E\x6C\x95\xAA\x89\xB9\x95\x84");
}

TEST(ListingLines, EveryKeyOfTheTableInBothModes)
{
    // Indexed by sf + 7: -7 is entry 0, 0 is entry 7 (C) and 7 is entry 14 (C#). Both modes read
    // the same entry, so three flats is Eb in minor as in major.
    const char* names[15] = {"B", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#"};
    for (int sf = -7; sf <= 7; ++sf) {
        // The step through int8_t gives the two's complement byte that a key event holds: -3
        // becomes FD.
        const auto b = static_cast<uint8_t>(static_cast<int8_t>(sf));
        EXPECT_EQ(EventLine(Ev(0, 0xFF, 0x59, {b, 0})), Cp932("<     0> キー ") + names[sf + 7] + " Major") << sf;
        EXPECT_EQ(EventLine(Ev(0, 0xFF, 0x59, {b, 1})), Cp932("<     0> キー ") + names[sf + 7] + " Minor") << sf;
    }
}

TEST(ListingHeader, ListsHeaderValuesThenEachTrackAndItsEvents)
{
    CSong song;
    song.m_wFormat = 1;
    // Equal to the number of tracks added below; otherwise a line about the difference would stand
    // before Division.
    song.m_wTrackCount = 2;
    song.m_wDivision = 480;
    AddTrack(song, 12, {Ev(0, 0xFF, 0x51, {0x07, 0xA1, 0x20}), Ev(0, 0xFF, 0x2F)});
    // The length is printed as held and signed, not worked out from the events, so -1 stays -1.
    AddTrack(song, -1, {Ev(0, 0xC0, 5), Ev(48, 0x90, 0x3C, {0x64}), Ev(0, 0xFF, 0x2F)});
    const Listing listing = BuildListing("/home/楽譜/song.mid", song);
    const std::vector<std::string> expected = {
        "ファイル名=/home/楽譜/song.mid",
        "フォーマット=1",
        "トラック数=2",
        "Division=480",
        "--- トラックの先頭 --- 長さ=12",
        "<     0> テンポ 500000 μ秒/四分音符",
        "<     0> トラック終わり FF 2F",
        "--- トラックの先頭 --- 長さ=-1",
        "<     0> ﾌﾟﾛｸﾞﾗﾑﾁｪﾝｼﾞ C0 05",
        "<    48> ﾉｰﾄｵﾝ 90 3C 64",
        "<     0> トラック終わり FF 2F",
    };
    ASSERT_EQ(listing.LineCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(listing.Line(i), Cp932(expected[i])) << i;
}

TEST(ListingHeader, EdgeCasesOfTheHeaderLines)
{
    struct Case {
        const char* what;
        uint16_t format, trackCount, division;
        // The tracks really added, as against trackCount, which the header announces. When the two
        // differ, a line with both numbers comes between the track count and Division.
        int tracks;
        std::string path;
        std::vector<std::string> expected;
    };
    // Far past the 256 bytes at which an event's line is cut; the path line has no such limit.
    const std::string longPath = "/" + std::string(5000, 'd') + "/x.mid";
    // 0xE728 must print as unsigned 59176, not as a negative number. In the last case é is two
    // UTF-8 bytes and the emoji four, yet each becomes a single ?, so the replacement goes by
    // character.
    const Case cases[] = {
        {"more tracks announced than held",
         1,
         2,
         96,
         1,
         "a.mid",
         {"ファイル名=a.mid", "フォーマット=1", "トラック数=2", "ヘッダと実際のトラック数が異なります=2/1",
          "Division=96", "--- トラックの先頭 --- 長さ=0"}},
        {"fewer tracks announced than held",
         0,
         0,
         96,
         2,
         "a.mid",
         {"ファイル名=a.mid", "フォーマット=0", "トラック数=0", "ヘッダと実際のトラック数が異なります=0/2",
          "Division=96", "--- トラックの先頭 --- 長さ=0", "--- トラックの先頭 --- 長さ=0"}},
        {"no tracks: header lines only",
         0,
         0,
         0,
         0,
         "",
         {"ファイル名=", "フォーマット=0", "トラック数=0", "Division=0"}},
        {"SMPTE division unsigned, all values at their top",
         65535,
         65535,
         0xE728,
         0,
         "b.mid",
         {"ファイル名=b.mid", "フォーマット=65535", "トラック数=65535", "ヘッダと実際のトラック数が異なります=65535/0",
          "Division=59176"}},
        {"a long path is listed whole",
         0,
         0,
         1,
         0,
         longPath,
         {"ファイル名=" + longPath, "フォーマット=0", "トラック数=0", "Division=1"}},
        {"characters CP932 lacks become ?",
         0,
         0,
         1,
         0,
         "/tmp/caf\xC3\xA9-\xF0\x9F\x8E\xB9.mid",
         {"ファイル名=/tmp/caf?-?.mid", "フォーマット=0", "トラック数=0", "Division=1"}},
    };
    for (const Case& c : cases) {
        CSong song;
        song.m_wFormat = c.format;
        song.m_wTrackCount = c.trackCount;
        song.m_wDivision = c.division;
        for (int i = 0; i < c.tracks; ++i) AddTrack(song, 0);
        const Listing listing = BuildListing(c.path, song);
        ASSERT_EQ(listing.LineCount(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(listing.Line(i), Cp932(c.expected[i])) << c.what;
    }
}

TEST(ListingLog, EveryLineFollowedByCrLfAndNothingElse)
{
    CSong song;
    song.m_wTrackCount = 1;
    AddTrack(song, 4, {TextEv(0, 0x01, std::string(300, 'x')), Ev(0, 0xFF, 0x2F)});
    const Listing listing = BuildListing("s.mid", song);
    std::string expected;
    for (size_t i = 0; i < listing.LineCount(); ++i) expected += std::string(listing.Line(i)) + "\r\n";
    const auto bytes = listing.LogBytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), expected);
    EXPECT_EQ(listing.LineCount(), 7u);
    EXPECT_EQ(listing.Line(5).size(), 260u);
    EXPECT_EQ(listing.LongestLine(), 5u);
}

// The lines are defined by printf formats; the hand-written formatting must give the
// same bytes for any values.
TEST(ListingLines, SameBytesAsThePrintfFormatsForRandomEvents)
{
    // The seed is fixed, so every run makes the same events and a failure can be repeated.
    std::mt19937 rng(20240601);
    auto byte = [&] { return static_cast<uint8_t>(rng()); };
    // The four ranges mix short deltas, padded to six columns, with longer ones that widen the
    // column and, from the full 32-bit range, negative ones.
    auto delta = [&]() -> int32_t {
        switch (rng() % 4) {
        case 0: return static_cast<int32_t>(rng() % 100);
        case 1: return static_cast<int32_t>(rng() % 100000000);
        case 2: return static_cast<int32_t>(rng());
        default: return static_cast<int32_t>(rng() % 10000);
        }
    };
    // The format is converted before it is filled in, so text arguments must be CP932 already. The
    // second byte of a CP932 character is never 25, the percent sign, so the conversion adds no
    // false specifier. The count from snprintf leaves out the ending zero, and resize drops the
    // unused rest of the buffer.
    auto format = [](const std::string& utf8Format, auto... args) {
        const std::string fmt = Cp932(utf8Format);
        std::string out(1024, '\0');
        const int n = std::snprintf(out.data(), out.size(), fmt.c_str(), args...);
        out.resize(static_cast<size_t>(n));
        return out;
    };
    // Indexed by the high four bits of the status. Entries 0 to 7 are for values that are no
    // status byte; entry 15 is not reached, as the status stays below F0.
    const char* names[16] = {"不明ﾞ",
                             "不明ﾞ",
                             "不明ﾞ",
                             "不明ﾞ",
                             "不明ﾞ",
                             "不明ﾞ",
                             "不明ﾞ",
                             "不明ﾞ",
                             "ﾉｰﾄｵﾌ",
                             "ﾉｰﾄｵﾝ",
                             "ﾎﾟﾘﾌｫﾆｯｸｷｰﾌﾟﾚｯｼｬ",
                             "ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ",
                             "ﾌﾟﾛｸﾞﾗﾑﾁｪﾝｼﾞ",
                             "ﾁｬﾝﾈﾙﾌﾟﾚｯｼｬ",
                             "ﾋﾟｯﾁﾍﾞﾝﾄﾞ",
                             ""};
    for (int i = 0; i < 20000; ++i) {
        const int32_t d = delta();
        const uint8_t status = byte() % 0xF0, data1 = byte(), data2 = byte();
        const std::string name = Cp932(names[status >> 4]);
        // Messages C0 to DF have one data byte. EventLine is still handed the second one and must
        // leave it out.
        const std::string channel =
            (status >> 4) == 0xC || (status >> 4) == 0xD
                ? format("<%6ld> %s %02X %02X", long{d}, name.c_str(), status, data1)
                : format("<%6ld> %s %02X %02X %02X", long{d}, name.c_str(), status, data1, data2);
        ASSERT_EQ(EventLine(Ev(d, status, data1, {data2})), channel);

        // The remainder is 0 to 14, so the status runs from F0 to FE; FF is the meta event, whose
        // lines have formats of their own.
        CMIDIEvent sys = Ev(d, static_cast<uint8_t>(0xF0 + rng() % 15), data1);
        // Sizes go up to 69999, 1116F in hexadecimal, so lengths of five digits can come up beside
        // the padded short ones.
        sys.m_arrData.resize(rng() % 70000);
        ASSERT_EQ(EventLine(sys), format("SysEvent: <%6ld> ステータス=%02X 種類=%02X 長さ=%04x", long{d}, sys.m_bStatus,
                                         data1, unsigned(sys.m_arrData.size())));

        const uint8_t t0 = byte(), t1 = byte(), t2 = byte();
        ASSERT_EQ(EventLine(Ev(d, 0xFF, 0x51, {t0, t1, t2})),
                  format("<%6ld> テンポ %ld μ秒/四分音符", long{d}, long(t0 << 16 | t1 << 8 | t2)));
        // Kept to 0 to 30 because 1 << 31 does not fit the int that the format prints; the table
        // of cases covers 31 and 255, which are written as powers.
        const uint8_t exponent = byte() % 31;
        ASSERT_EQ(EventLine(Ev(d, 0xFF, 0x58, {t0, exponent, t1, t2})),
                  format("<%6ld> 拍子=%d/%d (MIDIｸﾛｯｸ=%d 32分音符=%d)", long{d}, t0, 1 << exponent, t1, t2));
        ASSERT_EQ(EventLine(Ev(d, 0xFF, 0x2F)), format("<%6ld> トラック終わり %02X %02X", long{d}, 0xFF, 0x2F));
        const int sf = static_cast<int8_t>(t0);
        // Only keys outside the table are checked here; EveryKeyOfTheTableInBothModes covers -7 to
        // 7.
        if (sf < -7 || sf > 7) {
            ASSERT_EQ(EventLine(Ev(d, 0xFF, 0x59, {t0, t1})), format("<%6ld> キー?? %d", long{d}, sf));
        }
    }
}

// The streamed listing hands over whole lines in chunks that add up to the whole one,
// a line longer than a chunk (a long path) and an early stop included.
TEST(ListingStream, ChunksAddUpToTheWholeListing)
{
    CSong song;
    // One more than the two tracks added below, so the line about differing track counts passes
    // through the stream as well.
    song.m_wTrackCount = 3;
    for (int t = 0; t < 2; ++t) {
        CMIDITrack& track = AddTrack(song, t);
        for (int i = 0; i < 100000; ++i) track.m_arrEvents.push_back(Ev(i, 0x90, uint8_t(i & 0x7F), {0x40}));
        track.m_arrEvents.push_back(TextEv(0, 0x01, std::string(300, 'y')));
    }
    const std::string path = "/" + std::string(3 << 20, 'p') + ".mid";  // longer than a chunk
    const Listing whole = BuildListing(path, song);
    std::string streamed;
    size_t lines = 0, chunks = 0;
    EXPECT_TRUE(korvanel::StreamListing(path, song, [&](const Listing& chunk) {
        for (size_t i = 0; i < chunk.LineCount(); ++i) {
            EXPECT_EQ(chunk.Line(i), whole.Line(lines + i));
        }
        lines += chunk.LineCount();
        const auto bytes = chunk.LogBytes();
        streamed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ++chunks;
        return true;
    }));
    const auto bytes = whole.LogBytes();
    EXPECT_EQ(lines, whole.LineCount());
    // Shows that the listing was really split; with a single chunk the comparisons would say
    // nothing about joining.
    EXPECT_GT(chunks, 2u);
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print megabytes of
    // listing.
    EXPECT_TRUE(streamed == std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    size_t calls = 0;
    // The sink says go on at the first call (1 < 2) and stop at the second, so StreamListing must
    // return false and leave the count at 2.
    EXPECT_FALSE(korvanel::StreamListing(path, song, [&](const Listing&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u) << "no chunk after the sink said stop";
}
