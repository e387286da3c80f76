// SPDX-License-Identifier: GPL-3.0-or-later
// The time ruler's marks: the song's time signatures, bars and beats on the picture's
// axis, seconds from the tempo map, and labels that never overlap at any zoom.
// Labels are measured as the .ops device does: 8 units a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/song_builder.h"
#include "view/ops_paint_dc.h"
#include "view/time_ruler.h"

using namespace korvanel;
using korvanel::test::AddTrack;
using korvanel::test::Ev;

namespace {

int Cells(const std::string& text)
{
    return 8 * int(text.size());
}

CMIDIEvent Meter(int32_t delta, uint8_t numerator, uint8_t power)
{
    return Ev(delta, 0xFF, 0x58, {numerator, power, 24, 8});
}
CMIDIEvent Tempo(int32_t delta, uint32_t us)
{
    return Ev(delta, 0xFF, 0x51, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}
CMIDIEvent End(int32_t delta)
{
    return Ev(delta, 0xFF, 0x2F);
}

CSong Song(uint16_t format, uint16_t division = 480)
{
    CSong song;
    song.m_wFormat = format;
    song.m_wDivision = division;
    return song;
}

RulerLayout Layout(const CSong& song, unsigned zoomX, int right = kPaintMaxX)
{
    return LayoutRuler(MakeRulerTimes(song, MakeSongTime(song)), zoomX, right, Cells);
}

std::vector<int> Xs(const std::vector<RulerMark>& marks)
{
    std::vector<int> xs;
    for (const RulerMark& m : marks) xs.push_back(m.x);
    return xs;
}

std::vector<int> Head(std::vector<int> xs, size_t n)
{
    xs.resize(std::min(n, xs.size()));
    return xs;
}

}  // namespace

TEST(TimeRuler, TimeSignaturesOfTheSong)
{
    struct Case {
        const char* name;
        uint16_t format;
        std::vector<std::vector<CMIDIEvent>> tracks;
        std::vector<TimeSignature> expected;
    };
    const Case cases[] = {
        {"none: 4/4", 1, {{Ev(0, 0x90, 60, {64}), End(10)}}, {{0, 4, 4}}},
        {"3/4 at the start", 1, {{Meter(0, 3, 2), End(0)}}, {{0, 3, 4}}},
        {"a change later, 4/4 before it", 0, {{Meter(1920, 6, 3), End(0)}}, {{0, 4, 4}, {1920, 6, 8}}},
        {"every track of format 1, in tick order",
         1,
         {{Meter(0, 3, 4), Meter(960, 5, 3)}, {Meter(480, 7, 3)}},
         {{0, 3, 16}, {480, 7, 8}, {960, 5, 8}}},
        {"the last of one tick counts", 1, {{Meter(0, 2, 2), Meter(0, 3, 2)}}, {{0, 3, 4}}},
        {"no beats, or finer than a 64th: left out",
         1,
         {{Meter(0, 0, 2), Meter(10, 3, 7), Meter(10, 5, 6)}},
         {{0, 4, 4}, {20, 5, 64}}},
        {"after the end of track: left out", 1, {{End(0), Meter(0, 3, 2)}}, {{0, 4, 4}}},
        {"format 2: its first track's", 2, {{Meter(0, 3, 2), End(960)}, {Meter(0, 5, 2)}}, {{0, 3, 4}}},
    };
    for (const Case& c : cases) {
        CSong song = Song(c.format);
        for (const auto& events : c.tracks) {
            CMIDITrack& track = AddTrack(song, 0);
            track.m_arrEvents = events;
        }
        EXPECT_EQ(TimeSignaturesOf(song), c.expected) << c.name;
    }
}

TEST(TimeRuler, BarsAndBeatsFollowTheTimeSignaturesOnThePicturesAxis)
{
    // 3/4 for two bars, then 6/8 (bars of three quarters, beats of an eighth).
    CSong song = Song(1);
    AddTrack(song, 0, {Meter(0, 3, 2), Meter(2880, 6, 3), End(0)});

    const RulerLayout at4 = Layout(song, 4);
    EXPECT_EQ(Head(Xs(at4.bars), 5), (std::vector<int>{0, 12, 24, 36, 48}));
    ASSERT_GE(at4.bars.size(), 3u);
    EXPECT_EQ(at4.bars[2].number, 3);
    // 3/4: a beat each quarter; 6/8: the eighths fall on the quarter's x (whole quarters,
    // as every event is drawn), so a beat at 28 and 32, none on the bar line at 24.
    EXPECT_EQ(Head(Xs(at4.beats), 6), (std::vector<int>{4, 8, 16, 20, 28, 32}));

    // Zoom scales every x; bars crowding into one x keep the first.
    const RulerLayout at16 = Layout(song, 16);
    EXPECT_EQ(Head(Xs(at16.bars), 4), (std::vector<int>{0, 48, 96, 144}));
    EXPECT_EQ(at16.bars[1].label, "2");

    // A change that comes inside a bar starts a bar there; the numbering goes on.
    CSong early = Song(1);
    AddTrack(early, 0, {Meter(960, 3, 2), End(0)});
    const RulerLayout partial = Layout(early, 16);
    EXPECT_EQ(Head(Xs(partial.bars), 3), (std::vector<int>{0, 32, 80}));
    EXPECT_EQ(partial.bars[1].number, 2);
}

TEST(TimeRuler, SecondsFollowTheTempoMap)
{
    // 120 beats a minute for the first 2 s (four quarters), then 60.
    CSong song = Song(1);
    AddTrack(song, 0, {Tempo(1920, 1000000), End(0)});
    const RulerLayout layout = Layout(song, 20);
    EXPECT_EQ(Head(Xs(layout.seconds), 6), (std::vector<int>{0, 40, 80, 100, 120, 140}));
    EXPECT_EQ(layout.seconds[0].label, "0:00");

    // No tempo at all: 120 beats a minute, a second every two quarters.
    CSong plain = Song(1, 96);
    AddTrack(plain, 0, {End(0)});
    EXPECT_EQ(Head(Xs(Layout(plain, 10).seconds), 3), (std::vector<int>{0, 20, 40}));

    // Marks stop at the right edge given.
    for (const RulerMark& m : Layout(plain, 10, 101).seconds) EXPECT_LT(m.x, 101);
    EXPECT_EQ(RulerSecondsLabel(75), "1:15");
    EXPECT_EQ(RulerSecondsLabel(3605), "60:05");
}

TEST(TimeRuler, NoTimeScaleNoMarks)
{
    for (uint16_t division : {uint16_t(0), uint16_t(0xE728)}) {
        CSong song = Song(1, division);
        AddTrack(song, 0, {Meter(0, 3, 2), End(100)});
        const RulerLayout layout = Layout(song, 4);
        EXPECT_TRUE(layout.bars.empty() && layout.beats.empty() && layout.seconds.empty()) << division;
    }
}

// At every zoom, with changes of time signature and tempo: no two labels of a row
// overlap, the ticks of a row keep their gap, and a label sits on a tick drawn.
TEST(TimeRuler, LabelsNeverOverlapAtAnyZoom)
{
    CSong song = Song(1, 96);
    AddTrack(song, 0,
             {Meter(0, 7, 3), Tempo(0, 250000), Meter(96 * 35, 2, 2), Tempo(96 * 100, 2000000), Meter(96 * 400, 13, 4),
              End(96 * 5000)});
    for (unsigned zoom = 1; zoom <= 20; ++zoom) {
        const RulerLayout layout = Layout(song, zoom);
        for (const std::vector<RulerMark>* row : {&layout.bars, &layout.seconds}) {
            ASSERT_FALSE(row->empty());
            EXPECT_FALSE(row->front().label.empty()) << "the start is always named, zoom " << zoom;
            const RulerMark* last = nullptr;
            for (size_t i = 0; i < row->size(); ++i) {
                const RulerMark& m = (*row)[i];
                if (i > 0) {
                    EXPECT_GE(m.x - (*row)[i - 1].x, kRulerTickGap) << "zoom " << zoom << " at " << m.x;
                }
                if (m.label.empty()) continue;
                EXPECT_LE(m.x + kRulerLabelOffset + Cells(m.label), kPaintMaxX);
                if (last) {
                    EXPECT_GE(m.x, last->x + kRulerLabelOffset + Cells(last->label))
                        << "zoom " << zoom << ": " << last->label << " and " << m.label;
                }
                last = &m;
            }
        }
        for (const RulerMark& beat : layout.beats)
            for (const RulerMark& bar : layout.bars) EXPECT_NE(beat.x, bar.x);
    }
    // Wide apart, every bar has its number; crowded, only some do, but more than one.
    const RulerLayout wide = Layout(song, 20);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(wide.bars[i].label, std::to_string(i + 1));
    const RulerLayout crowded = Layout(song, 1);
    size_t named = 0;
    for (const RulerMark& m : crowded.bars) named += !m.label.empty();
    EXPECT_GT(named, 10u);
    EXPECT_LT(named, crowded.bars.size());
    EXPECT_TRUE(crowded.beats.empty()) << "no room for beats at zoom 1";
}

TEST(TimeRuler, PaintsItsRowsAndThePlayMarks)
{
    CSong song = Song(1);
    AddTrack(song, 0, {End(0)});
    RecordingPaintDC dc;  // rows of int(16 * 1.1) = 17
    EXPECT_EQ(RulerHeight(dc), 36);
    RulerLayout layout;
    layout.bars = {{0, 1, "1"}, {80, 2, ""}};
    layout.beats = {{20, 1, ""}};
    layout.seconds = {{0, 0, "0:00"}, {40, 1, ""}};
    PaintTimeRuler(dc, layout, 10, 200, PlayMarks{50, 30});
    std::vector<std::string> ops;
    for (const PaintOp& op : dc.Ops()) ops.push_back(op.ToString());
    const std::vector<std::string> head = {
        "line 0 27 200 27", "line 0 45 200 45",  // the rows' lines
        "line 0 10 0 27",   "text 2 10 1",       // bar 1 and its number
        "line 80 10 80 27", "line 20 23 20 27",  // bar 2, a beat
        "line 0 27 0 45",   "text 2 28 0:00",    // a named second
        "line 40 41 40 45",                      // a second's tick
        "line 30 10 30 13",                      // the start point, dashed
    };
    ASSERT_GT(ops.size(), head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + long(head.size())), head);
    EXPECT_EQ(ops.back(), "line 50 10 50 46") << "the cursor, solid across the strip";
}
