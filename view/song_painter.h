// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song picture: a block of header lines, then one lane per track with every event
// as a small ellipse (notes) or square (everything else) on a time axis. One routine
// for the screen, the printer, the preview and korvanel-cli render.
// Plain C++: no toolkit include.
#include <cstdint>
#include <optional>
#include <string>

#include "document/song.h"
#include "view/paint_dc.h"
#include "view/paint_geometry.h"
#include "view/song_paint_index.h"

namespace korvanel {

struct RulerTimes;

// What one paint reads.
struct SongPaintInput {
    const CSong* song = nullptr;
    std::string path;        // the document's full path; empty: nothing is drawn
    long fileSize = 0;       // shown on the second line
    unsigned int zoomX = 1;  // pixels per quarter note
    unsigned int zoomY = 1;  // lane height and note offsets
    // Only primitives that reach into this area are sent to the device; extents are
    // still taken from every event, so the picture and the scroll sizes do not change.
    std::optional<PaintRect> clip;
    // When set, the paint visits only the events whose marks can reach the clip (or
    // the picture) and takes the extents measured for this zoom; the primitives and the
    // state it leaves are the same as without. Brought up to date with the song here.
    SongPaintIndex* index = nullptr;
    // When set (korvanel-cli render --ruler), the time ruler (view/time_ruler.h) is drawn
    // along the top and the picture below it, the extent grown by the ruler's height.
    // Unset, nothing of it is drawn and the picture is as ever.
    const RulerTimes* ruler = nullptr;
};

// The view's working values of a paint. maxX and maxY carry over between paints:
// every paint sets maxX anew from the first line, maxY is only ever raised.
struct SongPaintState {
    int nLine = 0;
    int nLineHeight = 0;
    long lTime = 0;
    int nMaxX = 10;
    int nMaxY = 10;
    int firstLineWidth = 0;  // width of line 0 as measured on the device
};

// Paints the song. Returns false (and draws nothing, changes nothing) when the path is
// empty. A division of 0 gives no time scale: header lines and lanes, no event marks.
bool PaintSong(PaintDC& dc, const SongPaintInput& in, SongPaintState& state);

// The heading a track's lane has: its number (from 0) and its length in bytes.

// The document's drawing extent after a paint: 1.1 times the extents, truncated.
CSize ExtentFromMaxima(int maxX, int maxY);

}  // namespace korvanel
