// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/play_marks.h"

#include <algorithm>

namespace korvanel {

// Maps a song's layout and ticks to pixels and draws the playback marks there. LanesOf gives the
// vertical span that PaintPlayMarks and MarkStrip work in. TickX and TickOfX convert between ticks
// and x by whole quarter notes, so a round trip lands on the start of the quarter.
LaneSpan LanesOf(const CSong& song, int lineHeight, unsigned zoomY)
{
    const int tracks = int(song.m_arrTracks.size());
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
    // Dividing first drops the part of a quarter: at division 480 and zoom 10, ticks 960 to 1439
    // all give x 20.
    const uint64_t x = tick / division * zoomX;
    return x >= uint64_t(kPaintMaxX) ? -1 : int(x);
}

uint64_t TickOfX(int x, unsigned division, unsigned zoomX)
{
    if (x <= 0 || zoomX == 0) return 0;
    return uint64_t(unsigned(x) / zoomX) * division;
}

void PaintPlayMarks(PaintDC& dc, const PlayMarks& marks, const LaneSpan& lanes)
{
    if (lanes.bottom <= lanes.top) return;
    if (marks.startX >= 0) {
        // Dashes 3 long in steps of 6, the last one cut at the lane bottom.
        for (int y = lanes.top; y < lanes.bottom; y += 6)
            dc.Line(marks.startX, y, marks.startX, std::min(y + 3, lanes.bottom));
    }
    if (marks.cursorX >= 0) dc.Line(marks.cursorX, lanes.top, marks.cursorX, lanes.bottom);
}

PaintRect MarkStrip(int x, const LaneSpan& lanes)
{
    return {x, lanes.top, x + 1, lanes.bottom};
}

}  // namespace korvanel
