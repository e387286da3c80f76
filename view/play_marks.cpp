// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/play_marks.h"
#include "view/track_heading.h"

#include <algorithm>

namespace korvanel {

// Converts between song positions and picture coordinates, and draws the playback, loop, mute and
// solo marks there. LanesOf gives the vertical span that the drawing, strip and heading functions
// take as lanes. TickX and TickOfX work in whole quarter notes. The strip functions leave out
// their right and bottom edges, as Line leaves out its end point, so they must change together
// with what PaintPlayMarks draws.
LaneSpan LanesOf(const CSong& song, int lineHeight, unsigned zoomY)
{
    const int tracks = int(song.m_arrTracks.size());
    // Without tracks the sums below would put bottom one line above top.
    if (tracks == 0) return {};
    // As the painter lays them out: five header lines (six with the track-count line),
    // then each track's header line and lane of 80 x zoom.
    const int headerLines = song.m_wTrackCount != song.m_arrTracks.size() ? 6 : 5;
    const int lane = int(zoomY) * kLaneHeight;
    const int top = lineHeight * headerLines;
    const int bottom = lineHeight * (headerLines + tracks - 1) + lane * tracks;
    return {top, std::min(bottom, kPaintMaxY)};
}

int TickX(uint64_t tick, unsigned division, unsigned zoomX)
{
    if (division == 0) return -1;
    // Dividing first drops the part of a quarter: with division 480 and zoom 10, ticks 960 and
    // 1000 both give 20.
    const uint64_t x = tick / division * zoomX;
    // Compared in 64 bits, before a large x is narrowed to int.
    return x >= uint64_t(kPaintMaxX) ? -1 : int(x);
}

uint64_t TickOfX(int x, unsigned division, unsigned zoomX)
{
    if (x <= 0 || zoomX == 0) return 0;
    // With division 480 and zoom 10, x 25 lies in quarter 2 and gives tick 960, which TickX puts
    // at 20.
    return uint64_t(unsigned(x) / zoomX) * division;
}

void PaintPlayMarks(PaintDC& dc, const PlayMarks& marks, const LaneSpan& lanes)
{
    if (lanes.bottom <= lanes.top) return;
    if (marks.startX >= 0) {
        for (int y = lanes.top; y < lanes.bottom; y += 6)
            dc.Line(marks.startX, y, marks.startX, std::min(y + 3, lanes.bottom));
    }
    if (marks.endX >= 0) {
        // Dashes between the start point's, and ticks pointing back into the loop.
        for (int y = lanes.top + 3; y < lanes.bottom; y += 6)
            dc.Line(marks.endX, y, marks.endX, std::min(y + 3, lanes.bottom));
        dc.Line(marks.endX - 4, lanes.top, marks.endX + 1, lanes.top);
        dc.Line(marks.endX - 4, lanes.bottom - 1, marks.endX + 1, lanes.bottom - 1);
    }
    // Drawn from LoopBar's own rectangle, so the repainted area matches the two rows drawn.
    if (const PaintRect bar = LoopBar(marks, lanes); bar.right > bar.left) {
        dc.Line(bar.left, bar.top, bar.right, bar.top);
        dc.Line(bar.left, bar.top + 1, bar.right, bar.top + 1);
    }
    if (marks.cursorX >= 0) dc.Line(marks.cursorX, lanes.top, marks.cursorX, lanes.bottom);
}

PaintRect MarkStrip(int x, const LaneSpan& lanes)
{
    return {x, lanes.top, x + 1, lanes.bottom};
}

// Four pixels for the ticks to the left and one for the line itself.
PaintRect EndStrip(int x, const LaneSpan& lanes)
{
    return {x - 4, lanes.top, x + 1, lanes.bottom};
}

PaintRect LoopBar(const PlayMarks& marks, const LaneSpan& lanes)
{
    if (marks.loopFromX < 0 || marks.endX <= marks.loopFromX || lanes.bottom <= lanes.top + 2) return {};
    return {marks.loopFromX, lanes.top, marks.endX, lanes.top + 2};
}

PaintRect HeadingRow(size_t track, int lineHeight, unsigned zoomY, const LaneSpan& lanes)
{
    const int top = lanes.top + int(track) * (lineHeight + int(zoomY) * kLaneHeight);
    return {0, top, kPaintMaxX, top + lineHeight};
}

int HeadingAt(int y, size_t tracks, int lineHeight, unsigned zoomY, const LaneSpan& lanes)
{
    // Must be the same step as in HeadingRow: with a block of 96 and a line height of 16, y = top
    // + 100 is row 4 of track 1, inside its heading.
    const int block = lineHeight + int(zoomY) * kLaneHeight;
    if (y < lanes.top || y >= lanes.bottom || block <= 0) return -1;
    const size_t track = size_t((y - lanes.top) / block);
    if (track >= tracks || (y - lanes.top) % block >= lineHeight) return -1;
    return int(track);
}

void PaintTrackMarks(PaintDC& dc, const std::vector<TrackMark>& marks, int lineHeight, unsigned zoomY,
                     const LaneSpan& lanes)
{
    for (const TrackMark& m : marks) {
        if (!m.muted && !m.soloed) continue;
        const PaintRect row = HeadingRow(m.track, lineHeight, zoomY, lanes);
        if (row.top >= kPaintMaxY) continue;
        // Measured from the heading's own text, so the strike ends where the heading does and the
        // letters follow after half a line height.
        const int width = dc.MeasureText(TrackHeadingText(int(m.track), m.length)).width;
        if (m.muted) dc.Line(1, row.top + lineHeight / 2, 1 + width, row.top + lineHeight / 2);
        dc.Text(1 + width + lineHeight / 2, row.top, m.muted && m.soloed ? "M S" : m.muted ? "M" : "S");
    }
}

}  // namespace korvanel
