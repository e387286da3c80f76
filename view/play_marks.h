// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The marks drawn over the song picture while it is in use: the playback cursor (a
// line across every track's lanes at the x of the tick sounding) and the start point
// of the next play (a dashed line). Drawn through the painter's device seam after the
// picture, by the screen only; the picture itself never changes for them.
// Plain C++: no toolkit include.
#include <cstdint>

#include "document/song.h"
#include "view/paint_dc.h"
#include "view/song_painter.h"

namespace korvanel {

// From the top of the first track's lane to the bottom of the last one (never below
// the picture's cut-off); empty (top == bottom) for a song without tracks.
struct LaneSpan {
    int top = 0;
    int bottom = 0;
};
LaneSpan LanesOf(const CSong& song, int lineHeight, unsigned zoomY);

// The x of a track's tick as the painter places events there (whole quarter notes
// times the zoom); -1 when there is no time scale or it lies past the picture.
int TickX(uint64_t tick, unsigned division, unsigned zoomX);
// The first tick of the quarter note drawn at x (for a click); 0 left of the lanes.
uint64_t TickOfX(int x, unsigned division, unsigned zoomX);

struct PlayMarks {
    int cursorX = -1;  // -1: none
    int startX = -1;
};
void PaintPlayMarks(PaintDC& dc, const PlayMarks& marks, const LaneSpan& lanes);

// The area a mark at x covers: what must be repainted when it comes or goes.
PaintRect MarkStrip(int x, const LaneSpan& lanes);

}  // namespace korvanel
