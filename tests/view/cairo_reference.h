// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture as cairo's own surfaces make it through CairoPaintDC: the reference the
// vector writers' tests compare with.
#include <cairo.h>

#include "view/cairo_paint_dc.h"
#include "view/song_painter.h"

namespace korvanel::test {

// Paints the song on surface (white ground), then finishes and destroys it.
inline void PaintWithCairo(cairo_surface_t* surface, const SongPaintInput& in, int width, int height)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    {
        CairoPaintDC dc(cr);
        SongPaintState state;
        PaintSong(dc, in, state);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

}  // namespace korvanel::test
