// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The marks drawn over the song picture while it is in use: the playback cursor (a
// line across every track's lanes at the x of the tick sounding), the start point
// of the next play (a dashed line), the end point of a loop (a dashed line with ticks
// pointing back, and while looping a bar from the start to it along the lanes' top),
// and the muted and soloed tracks' headings. Drawn through the painter's device seam after the
// picture, by the screen only; the picture itself never changes for them.
// Plain C++: no toolkit include.
#include <cstdint>
#include <vector>

#include "document/song.h"
#include "view/paint_dc.h"
#include "view/paint_geometry.h"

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
    int endX = -1;       // the loop's end point; -1: none
    int loopFromX = -1;  // while looping: where the loop's bar begins (the start point's x, 0 at the beginning)
};
void PaintPlayMarks(PaintDC& dc, const PlayMarks& marks, const LaneSpan& lanes);

// The area a mark at x covers: what must be repainted when it comes or goes.
PaintRect MarkStrip(int x, const LaneSpan& lanes);
// The same for the end point at x, and for the loop's bar (empty when there is none).
PaintRect EndStrip(int x, const LaneSpan& lanes);
PaintRect LoopBar(const PlayMarks& marks, const LaneSpan& lanes);

// A track's heading row (its title line above its lane), as the painter lays it out;
// and the track whose heading row holds y (-1: none).
PaintRect HeadingRow(size_t track, int lineHeight, unsigned zoomY, const LaneSpan& lanes);
int HeadingAt(int y, size_t tracks, int lineHeight, unsigned zoomY, const LaneSpan& lanes);

// A track drawn marked: muted ("M" after its heading, the heading struck through) or
// soloed ("S").
struct TrackMark {
    size_t track = 0;
    long length = 0;  // as its heading shows it
    bool muted = false;
    bool soloed = false;
};
void PaintTrackMarks(PaintDC& dc, const std::vector<TrackMark>& marks, int lineHeight, unsigned zoomY,
                     const LaneSpan& lanes);

}  // namespace korvanel
