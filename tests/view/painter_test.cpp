// SPDX-License-Identifier: GPL-3.0-or-later
// The song picture through the recording device: exact coordinates of every primitive.
// Cells are 8 x 16, so a text line is int(16 * 1.1) = 17 pixels high.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/song_builder.h"
#include "view/ops_paint_dc.h"
#include "view/song_painter.h"

using namespace korvanel;

namespace {

// Paints small songs built in a Fixture into a recording device and compares the recorded
// primitives and the resulting state with coordinates worked out by hand. Later tests paint random
// songs twice, with and without a SongPaintIndex, and take the plain paint as the reference.
// Dimensions that recur in the expected values are 17 pixels per text line, lanes of 80 pixels
// times the vertical zoom, marks 5 pixels wide and a right edge at 5500.
constexpr int kLine = 17;

using korvanel::test::Ev;

struct Fixture {
    CSong song;
    RecordingPaintDC dc;
    // Kept from one Paint to the next, so a second paint starts with the maxima of the first.
    SongPaintState state;
    SongPaintInput in;

    explicit Fixture(uint16_t division = 480, uint16_t trackCount = 0)
    {
        song.m_wFormat = 1;
        song.m_wDivision = division;
        song.m_wTrackCount = trackCount;
        in.song = &song;
        in.path = "a";
        in.fileSize = 123;
    }
    CMIDITrack& AddTrack(int32_t length = 10)
    {
        song.m_arrTracks.push_back(std::make_unique<CMIDITrack>());
        song.m_arrTracks.back()->m_lLength = length;
        // Raises the header's count only when it is too low, so a larger count given to the
        // constructor survives and makes a mismatch: 3 with two tracks added stays 3.
        if (song.m_wTrackCount < song.m_arrTracks.size()) song.m_wTrackCount = uint16_t(song.m_arrTracks.size());
        return *song.m_arrTracks.back();
    }
    bool Paint()
    {
        // Clears the recorded primitives but not the state, so Ops() holds the last paint alone.
        dc.Clear();
        return PaintSong(dc, in, state);
    }
    std::vector<PaintOp> Of(PaintOp::Kind kind) const
    {
        std::vector<PaintOp> out;
        for (const auto& op : dc.Ops())
            if (op.kind == kind) out.push_back(op);
        return out;
    }
};

PaintOp Text(int x, int y, const std::string& text)
{
    // Text has just a position, so the other two coordinates are 0 in the expected value.
    return {PaintOp::kText, x, y, 0, 0, text};
}
PaintOp Line(int x1, int y1, int x2, int y2)
{
    return {PaintOp::kLine, x1, y1, x2, y2, {}};
}
PaintOp Ellipse(int l, int t, int r, int b)
{
    return {PaintOp::kEllipse, l, t, r, b, {}};
}
PaintOp Rect(int l, int t, int r, int b)
{
    return {PaintOp::kRect, l, t, r, b, {}};
}

TEST(Painter, EmptyPathDrawsNothingAndChangesNothing)
{
    Fixture f;
    f.AddTrack().m_arrEvents.push_back(Ev(0, 0x90, 60, {64}));
    f.in.path.clear();
    // A marker value that a paint would replace: it shows that the empty path returns before the
    // state is touched, even though the song has a note to draw.
    f.state.nMaxX = 77;
    EXPECT_FALSE(f.Paint());
    EXPECT_TRUE(f.dc.Ops().empty());
    EXPECT_EQ(f.state.nMaxX, 77);
}

TEST(Painter, HeaderLinesThenTrackHeaderAndLaneLines)
{
    Fixture f;
    f.AddTrack(42);
    ASSERT_TRUE(f.Paint());
    const std::vector<PaintOp> expected = {
        Text(0, 0, "ファイル名=a"),
        Text(0, kLine, "サイズ=123"),
        Text(0, 2 * kLine, "フォーマット=1"),
        Text(0, 3 * kLine, "トラック数=1"),
        Text(0, 4 * kLine, "Division=480"),
        Text(1, 5 * kLine, "トラック#0 (長さ=42 ﾊﾞｲﾄ)"),
        Line(1, 5 * kLine + 42, 5500, 5 * kLine + 42),  // note reference line: y0 + 40 + 2
        Line(1, 5 * kLine + 60, 5500, 5 * kLine + 60),  // base line: y0 + 60
    };
    EXPECT_EQ(f.dc.Ops(), expected);
    EXPECT_EQ(f.state.nLineHeight, kLine);
    // Five wide characters of 16 and two narrow ones of 8 make 96. The format line would be 6 * 16
    // + 2 * 8 = 112, so the later texts are not measured, nor are the lane lines that run to 5500.
    EXPECT_EQ(f.state.nMaxX, 5 * 16 + 2 * 8) << "the first line's width";
}

TEST(Painter, MismatchedTrackCountAddsALineAndMovesEverythingDown)
{
    Fixture f(480, 3);
    f.AddTrack();
    f.AddTrack();
    ASSERT_TRUE(f.Paint());
    const auto texts = f.Of(PaintOp::kText);
    // Five header lines, the mismatch line and two track titles.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[4], Text(0, 4 * kLine, "ヘッダと実際のトラック数が異なります=3/2"));
    EXPECT_EQ(texts[5], Text(0, 5 * kLine, "Division=480"));
    EXPECT_EQ(texts[6], Text(1, 6 * kLine, "トラック#0 (長さ=10 ﾊﾞｲﾄ)"));
    // The second title lies one text line and one 80 pixel lane below the first: 102 + 17 + 80 =
    // 199.
    EXPECT_EQ(texts[7], Text(1, 7 * kLine + 80, "トラック#1 (長さ=10 ﾊﾞｲﾄ)"));
}

TEST(Painter, NoteOffsetsFromMiddleCScaleWithVerticalZoom)
{
    for (unsigned zoom : {1u, 2u}) {
        Fixture f;
        auto& track = f.AddTrack();
        // One note in the middle, one an octave above and one an octave below. A semitone is zoom
        // pixels high, so at zoom 2 the middle is 85 + 80 = 165 and the others start at 141 and
        // 189.
        track.m_arrEvents = {Ev(0, 0x90, 60, {64}), Ev(0, 0x90, 72, {64}), Ev(0, 0x80, 48, {64})};
        f.in.zoomY = zoom;
        ASSERT_TRUE(f.Paint());
        const int y0 = 5 * kLine;
        const int yMid = y0 + int(40 * zoom);
        const int step = int(12 * zoom);
        const std::vector<PaintOp> expected = {Ellipse(0, yMid, 5, yMid + 4),
                                               Ellipse(0, yMid - step, 5, yMid - step + 4),
                                               Ellipse(0, yMid + step, 5, yMid + step + 4)};
        EXPECT_EQ(f.Of(PaintOp::kEllipse), expected) << "zoom " << zoom;
        EXPECT_EQ(f.state.nMaxY, yMid + step + 4);
    }
}

TEST(Painter, QuarterNotePositionsUseIntegerDivisionFirst)
{
    struct Case {
        unsigned zoomX;
        std::vector<int32_t> deltas;
        std::vector<int> xs;
    };
    // Deltas add up to ticks, and tick / division is truncated to whole quarters: 479, 480 and
    // 1439 at division 480 give 0, 1 and 2. The zoom then multiplies the quarter.
    const Case cases[] = {
        {1, {0, 100}, {0, 0}},  // same quarter note: same x
        {1, {480}, {1}},        // tick 480 at zoom 1
        {16, {480}, {16}},      // and at zoom 16
        {1, {479, 1, 959}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Fixture f;
        auto& track = f.AddTrack();
        for (int32_t d : c.deltas) track.m_arrEvents.push_back(Ev(d, 0xB0, 7, {100}));
        f.in.zoomX = c.zoomX;
        ASSERT_TRUE(f.Paint());
        const auto rects = f.Of(PaintOp::kRect);
        ASSERT_EQ(rects.size(), c.xs.size());
        const int base = 5 * kLine + 60;
        // The square stands on the base line, so its second y is smaller than its first. The
        // recorded op keeps that order, and the expected one must as well.
        for (size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(rects[i], Rect(c.xs[i], base, c.xs[i] + 5, base - 5));
    }
}

TEST(Painter, VelocityZeroDrawsNothingButRaisesTheExtents)
{
    Fixture f;
    f.AddTrack().m_arrEvents = {Ev(480 * 200, 0x90, 60, {0}), Ev(0, 0x80, 60, {0})};
    ASSERT_TRUE(f.Paint());
    EXPECT_TRUE(f.Of(PaintOp::kEllipse).empty());
    // The silent note on at quarter 200 still counts with its mark width of 5.
    EXPECT_EQ(f.state.nMaxX, 205);
    // The lane's middle, 85 + 40, plus 5 gives 130, one more than the 129 where an ellipse for
    // note 60 would end.
    EXPECT_EQ(f.state.nMaxY, 5 * kLine + 40 + 5);
}

TEST(Painter, EventsPastTheRightEdgeAreNeitherDrawnNorMeasured)
{
    Fixture f;
    // The first event fits exactly, 5495 + 5 = 5500. The second is one quarter later and would
    // reach 5501, so it must leave both the picture and nMaxX alone.
    f.AddTrack().m_arrEvents = {Ev(480 * 5495, 0xB0, 1, {1}), Ev(480, 0xB0, 1, {1})};
    ASSERT_TRUE(f.Paint());
    const int base = 5 * kLine + 60;
    EXPECT_EQ(f.Of(PaintOp::kRect), (std::vector<PaintOp>{Rect(5495, base, 5500, base - 5)}));
    EXPECT_EQ(f.state.nMaxX, 5500);
}

TEST(Painter, TallLanesLoseLinesAndNotesBelowTheCutButKeepTextsAndSquares)
{
    Fixture f;
    for (int i = 0; i < 3; ++i) f.AddTrack().m_arrEvents = {Ev(0, 0xFF, 0x51, {7, 0xA1, 0x20}), Ev(0, 0x90, 60, {64})};
    f.in.zoomY = 16;  // lanes of 1280 pixels
    ASSERT_TRUE(f.Paint());
    // Five header lines and a title for each of the three tracks: the cut does not apply to texts.
    EXPECT_EQ(f.Of(PaintOp::kText).size(), 5u + 3u);
    // Track 0: y0 = 85, mid 725, base 1045: both lines. Track 1: y0 = 102 + 1280 = 1382,
    // mid 2022: no lines, no note. Track 2 likewise.
    EXPECT_EQ(f.Of(PaintOp::kLine), (std::vector<PaintOp>{Line(1, 727, 5500, 727), Line(1, 1045, 5500, 1045)}));
    EXPECT_EQ(f.Of(PaintOp::kEllipse), (std::vector<PaintOp>{Ellipse(0, 725, 5, 729)}));
    // Each title line pushes the next lane down by 17 besides the lane itself, which gives 102 +
    // 1280 = 1382 and 119 + 2560 = 2679. The squares stand 60 * 16 = 960 below these.
    const int y1 = 6 * kLine + 1280, y2 = 7 * kLine + 2560;
    EXPECT_EQ(f.Of(PaintOp::kRect), (std::vector<PaintOp>{Rect(0, 1045, 5, 1040), Rect(0, y1 + 960, 5, y1 + 955),
                                                          Rect(0, y2 + 960, 5, y2 + 955)}));
    EXPECT_EQ(f.state.nMaxY, y2 + 640 + 5) << "squares raise the extent from the lane's middle";
}

TEST(Painter, VerticalExtentIsNeverLowered)
{
    Fixture f;
    f.AddTrack().m_arrEvents = {Ev(0, 0xB0, 1, {1})};
    f.in.zoomY = 4;
    ASSERT_TRUE(f.Paint());
    // Zoom 4 puts the lane's middle at 85 + 160 = 245, so tall is 250. Zoom 1 on its own would
    // give 130, which must not replace it.
    const int tall = f.state.nMaxY;
    f.in.zoomY = 1;
    ASSERT_TRUE(f.Paint());
    EXPECT_EQ(f.state.nMaxY, tall);
    EXPECT_EQ(ExtentFromMaxima(f.state.nMaxX, f.state.nMaxY).cy, int(tall * 1.1));
}

TEST(Painter, ScrollSizeIsOnePointOneTimesTheExtentsTruncated)
{
    // 333 * 1.1 is 366.3, cut to 366 and not rounded up.
    EXPECT_EQ(ExtentFromMaxima(100, 333), (CSize{110, 366}));
    EXPECT_EQ(ExtentFromMaxima(10, 10), (CSize{11, 11}));
}

TEST(Painter, DivisionZeroShowsLanesWithoutMarks)
{
    Fixture f(0);
    f.AddTrack().m_arrEvents = {Ev(10, 0x90, 60, {64}), Ev(0, 0xB0, 1, {1})};
    ASSERT_TRUE(f.Paint());
    EXPECT_EQ(f.Of(PaintOp::kLine).size(), 2u);
    EXPECT_TRUE(f.Of(PaintOp::kEllipse).empty());
    EXPECT_TRUE(f.Of(PaintOp::kRect).empty());
    // Without a division there are no quarters to place events on, so they are not measured
    // either; at division 480 this note would give 130.
    EXPECT_EQ(f.state.nMaxY, 10);
}

TEST(Painter, ClipSendsOnlyWhatTheAreaNeedsWithTheSameExtents)
{
    Fixture full;
    auto& track = full.AddTrack();
    // One note per quarter puts note i at x = i + 1. The pitches run from 40 to 79, which stay
    // within the clip's height, so only x decides what is left out.
    for (int i = 0; i < 100; ++i) track.m_arrEvents.push_back(Ev(480, 0x90, uint8_t(40 + i % 40), {64}));
    ASSERT_TRUE(full.Paint());

    Fixture clipped;
    clipped.song.m_arrTracks.push_back(std::make_unique<CMIDITrack>(track));
    clipped.song.m_wTrackCount = 1;
    clipped.in.clip = PaintRect{30, 0, 60, 2000};
    ASSERT_TRUE(clipped.Paint());

    // The extents must cover the whole song even when only a part is drawn, since the scroll size
    // is worked out from them.
    EXPECT_EQ(clipped.state.nMaxX, full.state.nMaxX);
    EXPECT_EQ(clipped.state.nMaxY, full.state.nMaxY);
    std::vector<PaintOp> inside;
    // Marks that merely touch the area do not count: the one at x 25 ends at 30 and stays out,
    // while 26 ends at 31 and is in.
    for (const auto& op : full.Of(PaintOp::kEllipse))
        if (op.c > 30 && op.a < 60) inside.push_back(op);
    EXPECT_EQ(clipped.Of(PaintOp::kEllipse), inside);
    EXPECT_EQ(inside.size(), 34u);  // x 26 to 59 reach into 30..60
}

// The indexed paint (the window's and the CLI's) against the plain one, which visits
// every event: same primitives in the same order, same state, on random songs, zooms and
// areas, and after the song grows or a track is replaced.
struct PaintResult {
    std::vector<PaintOp> ops;
    SongPaintState state;
};

// Takes the state by value, so two calls given the same start cannot influence each other. A null
// index selects the plain paint.
PaintResult PaintWith(const CSong& song, const SongPaintInput& base, SongPaintIndex* index, SongPaintState state)
{
    RecordingPaintDC dc;
    SongPaintInput in = base;
    in.song = &song;
    in.index = index;
    EXPECT_TRUE(PaintSong(dc, in, state));
    return {dc.Ops(), state};
}

// The index comes by reference and lives on in the caller, so each call also checks that it still
// fits the song after earlier paints and changes. The time and line left in the state are compared
// too, since skipping events must not alter them.
void ExpectSamePaint(const CSong& song, const SongPaintInput& in, SongPaintIndex& index, const std::string& what)
{
    SongPaintState start;
    start.nMaxY = 300;  // carried over from an earlier paint
    const PaintResult plain = PaintWith(song, in, nullptr, start);
    const PaintResult indexed = PaintWith(song, in, &index, start);
    EXPECT_EQ(indexed.ops, plain.ops) << what;
    EXPECT_EQ(indexed.state.nMaxX, plain.state.nMaxX) << what;
    EXPECT_EQ(indexed.state.nMaxY, plain.state.nMaxY) << what;
    EXPECT_EQ(indexed.state.lTime, plain.state.lTime) << what;
    EXPECT_EQ(indexed.state.nLine, plain.state.nLine) << what;
}

CMIDIEvent RandomEvent(std::mt19937& random, int32_t maxDelta)
{
    // A quarter of the deltas are forced to 0, which puts several events on one tick. maxDelta
    // must be above 0, being the divisor.
    const int32_t delta = random() % 4 == 0 ? 0 : int32_t(random() % uint32_t(maxDelta));
    switch (random() % 4) {
    // About a third of the note ons get velocity 0, which draws nothing but still counts for the
    // extents.
    case 0: return Ev(delta, 0x90, uint8_t(random() % 128), {uint8_t(random() % 3 == 0 ? 0 : 64)});
    case 1: return Ev(delta, 0x80, uint8_t(random() % 128), {64});
    case 2: return Ev(delta, 0xB0, 7, {100});
    default: return Ev(delta, 0xFF, 0x51, {7, 0xA1, 0x20});
    }
}

TEST(Painter, IndexedPaintMatchesThePlainOneOnRandomAreas)
{
    std::mt19937 random(14);
    for (int round = 0; round < 12; ++round) {
        // The last round has division 0. Every third round claims 9 tracks in the header, more
        // than the at most 7 it ever holds, so the mismatch line shifts all lanes down.
        Fixture f(uint16_t(round == 11 ? 0 : 96 + random() % 900), uint16_t(round % 3 == 0 ? 9 : 0));
        const int tracks = 1 + int(random() % 6);
        for (int t = 0; t < tracks; ++t) {
            auto& track = f.AddTrack(int32_t(random() % 1000));
            const int32_t maxDelta = t % 2 ? 2000 : 400000;  // dense tracks and tracks past the right edge
            const int events = int(random() % 3000);
            for (int e = 0; e < events; ++e) track.m_arrEvents.push_back(RandomEvent(random, maxDelta));
            if (t == 3 && !track.m_arrEvents.empty()) track.m_arrEvents.back().m_lDelta = -5000;  // out of order
        }
        // One index serves all areas and zooms of the round, and then the changed song too.
        SongPaintIndex index;
        for (int area = 0; area < 40; ++area) {
            SongPaintInput in = f.in;
            in.zoomX = std::vector<unsigned>{0, 1, 2, 4, 8, 16, 20, 3}[random() % 8];
            in.zoomY = std::vector<unsigned>{1, 2, 4, 5, 16, 20}[random() % 6];
            // Every tenth area keeps the fixture's default clip. The others may start left of or
            // above the picture, reach beyond it, or be empty.
            if (area % 10 != 0) {
                const int left = int(random() % 6000) - 100, top = int(random() % 4000) - 100;
                in.clip = PaintRect{left, top, left + int(random() % 1500), top + int(random() % 1200)};
            }
            ExpectSamePaint(f.song, in, index, "round " + std::to_string(round) + " area " + std::to_string(area));
        }
        // The song grows (a recording stopped, events appended) and a track is replaced.
        f.AddTrack().m_arrEvents = {Ev(480, 0x90, 60, {64}), Ev(0, 0xB0, 1, {2})};
        for (int e = 0; e < 500; ++e) f.song.m_arrTracks[0]->m_arrEvents.push_back(RandomEvent(random, 900));
        // Index 1 exists even if the round began with a single track, because one was just added.
        // The new track is created before the old one is destroyed, so the two cannot share an
        // address.
        f.song.m_arrTracks[1] = std::make_unique<CMIDITrack>();
        f.song.m_arrTracks[1]->m_arrEvents = {Ev(0, 0xC0, 3), Ev(960, 0x90, 30, {1})};
        for (int area = 0; area < 10; ++area) {
            SongPaintInput in = f.in;
            const int left = int(random() % 3000);
            in.clip = PaintRect{left, 0, left + 800, 3000};
            ExpectSamePaint(f.song, in, index, "grown, round " + std::to_string(round));
        }
    }
}

// A song of over a million events has its tracks indexed on threads: each track's entry
// is the one it gets indexed on its own.
TEST(Painter, LargeSongIndexedSideBySideAsTrackByTrack)
{
    std::mt19937 random(1414);
    Fixture f(480, 4);
    for (int t = 0; t < 4; ++t) {
        auto& track = f.AddTrack();
        // For track 2 a single delta can exceed the 5496 * 480 = 2638080 ticks at which marks stop
        // fitting.
        const int32_t maxDelta = t == 2 ? 4000000 : 40;  // one track runs past the right edge
        for (int e = 0; e < 300000; ++e) track.m_arrEvents.push_back(RandomEvent(random, maxDelta));
        if (t == 1) track.m_arrEvents[150000].m_lDelta = -7;  // out of order
    }
    SongPaintIndex whole;
    ASSERT_TRUE(whole.Sync(f.song));
    ASSERT_EQ(whole.TrackCount(), 4u);
    for (size_t t = 0; t < 4; ++t) {
        // The same division as the large song, because the steps hold quarter numbers that depend
        // on it.
        Fixture one(480, 1);
        one.AddTrack().m_arrEvents = f.song.m_arrTracks[t]->m_arrEvents;
        SongPaintIndex alone;
        alone.Sync(one.song);
        const SongPaintIndex::Track& a = whole.At(t);
        const SongPaintIndex::Track& b = alone.At(0);
        // The entry points at the song's own track, so it is checked against the song; the copy in
        // one has another address.
        EXPECT_EQ(a.track, f.song.m_arrTracks[t].get()) << t;
        EXPECT_EQ(a.covered, b.covered) << t;
        EXPECT_EQ(a.drawableEnd, b.drawableEnd) << t;
        EXPECT_EQ(a.ordered, b.ordered) << t;
        EXPECT_EQ(a.time, b.time) << t;
        // Stops here on different sizes, as the loop reads b.steps by the indices of a.
        ASSERT_EQ(a.steps.size(), b.steps.size()) << t;
        for (size_t i = 0; i < a.steps.size(); ++i) {
            EXPECT_EQ(a.steps[i].timeBefore, b.steps[i].timeBefore) << t << " " << i;
            EXPECT_EQ(a.steps[i].quarter, b.steps[i].quarter) << t << " " << i;
            EXPECT_EQ(a.steps[i].first, b.steps[i].first) << t << " " << i;
        }
    }
    // Equal entries alone could hide that the special cases never arose: these confirm that the
    // negative delta was noticed, that track 2 was cut short and that track 0 has many steps.
    EXPECT_FALSE(whole.At(1).ordered);
    EXPECT_LT(whole.At(2).drawableEnd, whole.At(2).covered);
    EXPECT_GT(whole.At(0).steps.size(), 100u);
    for (int area = 0; area < 3; ++area) {
        SongPaintInput in = f.in;
        const int left = int(random() % 5000);
        in.clip = PaintRect{left, 0, left + 600, 400};
        ExpectSamePaint(f.song, in, whole, "large song, area " + std::to_string(area));
    }
}

}  // namespace

// Found by fuzzing: a file name with a newline split a text call over two .ops lines.
TEST(OpsText, EveryCallIsOneLineWhateverItsTextHolds)
{
    const PaintOp text{PaintOp::kText, 0, 17, 0, 0, "ファイル名=/tmp/a\nb\r\x1b[1m\\c.mid"};
    // Control bytes become \x and two hex digits, and a backslash is doubled, so an escape can be
    // told from the same characters in a name. The Japanese text passes unchanged.
    EXPECT_EQ(text.ToString(), "text 0 17 ファイル名=/tmp/a\\x0Ab\\x0D\\x1B[1m\\\\c.mid");
    EXPECT_EQ((PaintOp{PaintOp::kText, 1, 2, 0, 0, "plain"}).ToString(), "text 1 2 plain");
}
