// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the song canvas asks of the view that owns it: the song's picture for an area, the
// play marks over it, the zoom, and where a click goes. The view implements it; the
// canvas knows nothing else of the view. UI thread only.
#include <optional>
#include <vector>

#include "view/paint_dc.h"
#include "view/play_marks.h"

namespace korvanel {

class CanvasHost {
public:
    virtual ~CanvasHost() = default;
    // Paints the song into device (within the clip set before); false when there is none.
    virtual bool DrawSong(PaintDC& device) = 0;
    virtual void SetPaintClip(std::optional<PaintRect> clip) = 0;
    virtual PlayMarks Marks() const = 0;
    virtual LaneSpan Lanes() const = 0;
    virtual std::vector<TrackMark> TrackMarks() const = 0;
    virtual unsigned ZoomX() const = 0;
    virtual unsigned ZoomY() const = 0;
    virtual int LineHeight() const = 0;
    // A click at x, y (logical units) on the canvas.
    virtual void OnCanvasClick(int x, int y, bool shift) = 0;
    // The canvas has painted: the ruler above it follows its scroll.
    virtual void FollowRuler(bool fromPaint) = 0;
};

}  // namespace korvanel
