// SPDX-License-Identifier: GPL-3.0-or-later
// The player's sequence of a file read by the document's reader: message order, timing,
// what it leaves out and the refused files, each built byte by byte.
#include "quilmo/smf_sequence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/smf.h"
#include "tests/midi/smf_builder.h"

using namespace smftest;
using korvanel::TempoMap;
using korvanel::seq::ReadSequence;
using korvanel::seq::Sequence;

namespace {

Sequence Read(const Bytes& bytes)
{
    Sequence s;
    std::string error;
    EXPECT_TRUE(ReadSequence(bytes.data(), bytes.size(), s, error)) << error;
    return s;
}

// (time in us, packed message or 0 for sysex) of every event.
std::vector<std::pair<int64_t, uint32_t>> Timeline(const Sequence& s)
{
    std::vector<std::pair<int64_t, uint32_t>> out;
    for (const auto& e : s.events) out.emplace_back(e.timeUs, e.shortMsg);
    return out;
}

using Timed = std::vector<std::pair<int64_t, uint32_t>>;

}  // namespace

TEST(SmfSequence, RunningStatusAndOneByteMessages)
{
    // 96 ticks a quarter at 120 bpm: one tick = 5208.33 us.
    const Bytes file =
        Cat({Header(0, 1, 96), Track(Cat({{0x00, 0x90, 0x3C, 0x64},  // note on
                                          {0x60, 0x3E, 0x50},        // running status: another note on, a quarter later
                                          {0x00, 0xC1, 0x05},        // program change: one data byte
                                          {0x00, 0x07},              // running program change
                                          {0x60, 0x80, 0x3C, 0x00},
                                          EndOfTrack()}))});
    const Sequence s = Read(file);
    EXPECT_EQ(Timeline(s),
              (Timed{{0, 0x643C90}, {500000, 0x503E90}, {500000, 0x05C1}, {500000, 0x07C1}, {1000000, 0x003C80}}));
    EXPECT_EQ(s.endUs, 1000000);
}

TEST(SmfSequence, RunningStatusSurvivesMetaAndSysex)
{
    const Bytes file =
        Cat({Header(0, 1, 96), Track(Cat({{0x00, 0x90, 0x3C, 0x64},
                                          {0x00, 0xFF, 0x01, 0x02, 'h', 'i'},  // text meta
                                          {0x00, 0x3E, 0x64},  // data bytes right after it: running status
                                          {0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7},  // sysex F0 with its length
                                          {0x00, 0xF7, 0x02, 0xF8, 0xFA},        // escaped raw bytes
                                          {0x00, 0x40, 0x64},
                                          EndOfTrack()}))});
    const Sequence s = Read(file);
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[1].shortMsg, 0x643E90u);
    EXPECT_EQ(s.events[4].shortMsg, 0x644090u);
    const auto& sysex = s.events[2];
    EXPECT_EQ(Bytes(s.sysex.begin() + sysex.sysexOffset, s.sysex.begin() + sysex.sysexOffset + sysex.sysexLength),
              (Bytes{0xF0, 0x7E, 0x09, 0xF7}));
    const auto& raw = s.events[3];
    EXPECT_EQ(Bytes(s.sysex.begin() + raw.sysexOffset, s.sysex.begin() + raw.sysexOffset + raw.sysexLength),
              (Bytes{0xF8, 0xFA}));
}

TEST(SmfSequence, TempoChangesTimeTheFollowingTicks)
{
    // 480 ticks a quarter; 120 bpm for one quarter, then 60 bpm.
    const Bytes file = Cat(
        {Header(0, 1, 480),
         Track(Cat(
             {{0x00, 0x90, 0x3C, 0x64}, Tempo(480, 1000000), Cat({Vlq(480), {0x80, 0x3C, 0x00}}), EndOfTrack(240)}))});
    const Sequence s = Read(file);
    EXPECT_EQ(Timeline(s), (Timed{{0, 0x643C90}, {1500000, 0x003C80}}));
    EXPECT_EQ(s.endUs, 2000000);
}

TEST(SmfSequence, FormatOneMergesTracksByTimeWithTempoFromAnyTrack)
{
    const Bytes conductor = Track(Cat({Tempo(0, 250000), EndOfTrack(96)}));
    const Bytes a = Track(Cat({{0x00, 0x90, 0x3C, 0x64}, {0x60, 0x80, 0x3C, 0x00}, EndOfTrack()}));
    const Bytes b = Track(Cat({{0x00, 0x91, 0x40, 0x64}, {0x30, 0x81, 0x40, 0x00}, EndOfTrack()}));
    const Sequence s = Read(Cat({Header(1, 3, 96), conductor, a, b}));
    // Equal times keep track order; 96 ticks at 250000 us a quarter = 250 ms.
    EXPECT_EQ(Timeline(s), (Timed{{0, 0x643C90}, {0, 0x644091}, {125000, 0x004081}, {250000, 0x003C80}}));
}

TEST(SmfSequence, FormatTwoPlaysTracksOneAfterAnother)
{
    const Bytes a = Track(Cat({{0x00, 0x90, 0x3C, 0x64}, {0x60, 0x80, 0x3C, 0x00}, EndOfTrack()}));
    const Bytes b = Track(Cat({Tempo(0, 1000000), {0x00, 0x90, 0x40, 0x64}, {0x60, 0x80, 0x40, 0x00}, EndOfTrack()}));
    const Sequence s = Read(Cat({Header(2, 2, 96), a, b}));
    // The second pattern starts when the first ends, with its own tempo.
    EXPECT_EQ(Timeline(s), (Timed{{0, 0x643C90}, {500000, 0x003C80}, {500000, 0x644090}, {1500000, 0x004080}}));
}

TEST(SmfSequence, SmpteDivisionIgnoresTempo)
{
    // 25 frames a second, 40 ticks a frame: one tick is one millisecond.
    const Bytes file25 =
        Cat({Header(0, 1, 0xE728),
             Track(Cat(
                 {Tempo(0, 1000000), {0x00, 0x90, 0x3C, 0x64}, Cat({Vlq(1234), {0x80, 0x3C, 0x00}}), EndOfTrack()}))});
    EXPECT_EQ(Timeline(Read(file25)), (Timed{{0, 0x643C90}, {1234000, 0x003C80}}));
    // 29.97 (drop frame) frames a second, 100 ticks a frame: 2997 ticks are 999.999 ms.
    const Bytes file29 = Cat({Header(0, 1, 0xE364), Track(Cat({Cat({Vlq(2997), {0x90, 0x3C, 0x64}}), EndOfTrack()}))});
    EXPECT_EQ(Read(file29).events.at(0).timeUs, 999999);
}

TEST(SmfSequence, WhatIsLeftOutOrKept)
{
    const Bytes note = {0x00, 0x90, 0x3C, 0x64};
    struct Case {
        const char* what;
        Bytes file;
        size_t events;
    } cases[] = {
        {"foreign chunk skipped", Cat({Header(0, 1, 96), Chunk("XFIH", {1, 2, 3}), Track(Cat({note, EndOfTrack()}))}),
         1},
        {"track without end of track", Cat({Header(0, 1, 96), Track(note)}), 1},
        {"a track that breaks off goes; the whole ones before it play",
         Cat({Header(1, 2, 96), Track(Cat({note, EndOfTrack()})), Track(Cat({note, {0x00, 0x90, 0x3C}}))}), 1},
        {"more tracks than the header says: as many as it says", Cat({Header(1, 1, 96), Track(note), Track(note)}), 1},
        {"events after end of track are not played", Cat({Header(0, 1, 96), Track(Cat({note, EndOfTrack(), note}))}),
         1},
        {"meta and system common events are not sent",
         Cat({Header(0, 1, 96), Track(Cat({{0x00, 0xFF, 0x03, 0x01, 'x'}, {0x00, 0xF2, 0x00, 0x00}, note}))}), 1},
    };
    for (const auto& c : cases) {
        Sequence s;
        std::string error;
        EXPECT_TRUE(ReadSequence(c.file.data(), c.file.size(), s, error)) << c.what << ": " << error;
        EXPECT_EQ(s.events.size(), c.events) << c.what;
    }
}

TEST(SmfSequence, RiffWrappedFile)
{
    const Bytes smf = Cat({Header(0, 1, 96), Track(Cat({{0x00, 0x90, 0x3C, 0x64}, EndOfTrack()}))});
    Bytes riff{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    const uint32_t n = static_cast<uint32_t>(smf.size());
    Append(riff, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    riff.insert(riff.end(), smf.begin(), smf.end());
    EXPECT_EQ(Read(riff).events.size(), 1u);
}

TEST(SmfSequence, RefusedFilesAreThoseTheWindowRefuses)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"empty", {}, "ファイルヘッダマーク(MThd)が不正です."},
        {"text",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'},
         "ファイルヘッダマーク(MThd)が不正です."},
        {"prefix before the header", Cat({Bytes(128, 0), Header(0, 1, 96), Track({})}),
         "ファイルヘッダマーク(MThd)が不正です."},
        {"header only", Header(0, 1, 96), "トラックヘッダマーク(MTrk)が不正です."},
        {"short header", Cat({{'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0}, Track({})}), "ファイルヘッダの長さが不正です."},
        {"longer header", Cat({{'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0, 96, 9, 9}, Track({})}),
         "ファイルヘッダの長さが不正です."},
        {"division 0", Cat({Header(0, 1, 0), Track({})}), "division is 0"},
        {"SMPTE with 0 ticks a frame", Cat({Header(0, 1, 0xE700), Track({})}), "division is 0"},
    };
    for (const auto& c : cases) {
        Sequence s;
        std::string error;
        EXPECT_FALSE(ReadSequence(c.file.data(), c.file.size(), s, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(TempoMapTest, TenMinutesAtOddTempiStayExact)
{
    // 10 minutes of ticks after many tempo changes: each time comes from its segment,
    // so it is within 1 us per change of the exact value, never summed rounding.
    TempoMap map(480);
    const uint32_t tempo = 476190;  // 126 bpm, not a whole number of us a tick
    uint64_t tick = 0;
    for (int i = 0; i < 100; ++i, tick += 480) map.SetTempo(tick, tempo);
    const uint64_t tenMinutes = 600'000'000ull * 480 / tempo;
    const int64_t exact = static_cast<int64_t>(tenMinutes * tempo / 480);
    EXPECT_LE(std::llabs(map.TimeUs(tenMinutes) - exact), 100);
}

// Every file of the shared corpus that the document's reader loads whole: the player
// sends as many channel and system exclusive messages as midicsv (an independent
// reader) lists, in time order; one the reader refuses the player refuses too.
namespace {

// Channel and sysex events that midicsv lists, or -1 when it refuses the file or is
// not installed.
long MidicsvMessages(const std::filesystem::path& path)
{
    const std::string command = "midicsv '" + path.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    long count = 0;
    std::string text;
    int ch;
    while ((ch = std::fgetc(pipe)) != EOF) {
        if (ch != '\n') {
            text.push_back(char(ch));
            continue;
        }
        const size_t a = text.find(", ");
        const size_t b = a == std::string::npos ? a : text.find(", ", a + 2);
        if (b != std::string::npos) {
            const std::string type = text.substr(b + 2, text.find(',', b + 2) - (b + 2));
            if ((type.size() > 2 && type.compare(type.size() - 2, 2, "_c") == 0) ||
                type.rfind("System_exclusive", 0) == 0)
                ++count;
        }
        text.clear();
    }
    return pclose(pipe) == 0 ? count : -1;
}

}  // namespace

TEST(SmfSequence, CorpusFilesPlayWhatTheReaderLoads)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(KORVANEL_CORPUS_DIR)) GTEST_SKIP() << "no corpus at " << KORVANEL_CORPUS_DIR;
    const bool midicsv = std::system("midicsv -u >/dev/null 2>&1") != 127;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(KORVANEL_CORPUS_DIR)) {
        if (entry.path().extension() != ".mid") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CSong song;
        const korvanel::LoadOutcome loaded = korvanel::ReadSong(bytes, song);
        Sequence s;
        std::string error;
        const bool read = ReadSequence(bytes.data(), bytes.size(), s, error);
        if (!loaded.headerAccepted) {
            EXPECT_FALSE(read) << entry.path();
            continue;
        }
        if (loaded.code != korvanel::kLoadHeaderOk || song.m_wDivision == 0) continue;
        ASSERT_TRUE(read) << entry.path() << ": " << error;
        const long expected = midicsv ? MidicsvMessages(entry.path()) : -1;
        if (expected >= 0 && size_t(song.m_wTrackCount) == song.m_arrTracks.size()) {
            EXPECT_EQ(long(s.events.size()), expected) << entry.path();
        }
        for (size_t i = 1; i < s.events.size(); ++i)
            ASSERT_LE(s.events[i - 1].timeUs, s.events[i].timeUs) << entry.path() << " event " << i;
        ++files;
    }
    EXPECT_GT(files, 0);
}
