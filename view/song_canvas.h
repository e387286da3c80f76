// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view's window: a scrolled canvas in the main frame that hands each paint, with
// the area it must cover, to the view's OnDraw, then draws the view's play marks over
// it. UI thread only.
//
// The picture of the last paint is kept (without the marks), so that moving a mark
// repaints its strips from it instead of painting the song again; any other repaint
// request, and a change of zoom, drops it.
#include <cstdint>
#include <vector>

#include <wx/scrolwin.h>

#include "view/canvas_host.h"
#include "view/song_painter.h"


class CSongCanvas : public wxScrolledCanvas {
public:
    CSongCanvas(wxWindow* parent, korvanel::CanvasHost* view);
    // The view is going away: paint nothing from now on.
    void DetachView() { m_view = nullptr; }

    // Repaints the area (logical units) of a play mark that comes or goes.
    void RefreshMarkStrip(const korvanel::PaintRect& area);
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    // For tests and benchmarks: every area painted since the last call, in logical
    // units, and whether the kept picture served it.
    struct PaintRecord {
        korvanel::PaintRect area;
        bool fromKept = false;
    };
    std::vector<PaintRecord> TakePaintLog() { return std::exchange(m_paintLog, {}); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    bool KeptCovers(const korvanel::PaintRect& area) const;

    korvanel::CanvasHost* m_view;
    bool m_markRefresh = false;
    bool m_kept = false;
    korvanel::PaintRect m_keptArea;
    unsigned m_keptZoomX = 0, m_keptZoomY = 0;
    std::vector<uint8_t> m_keptRgb;
    std::vector<PaintRecord> m_paintLog;
};
