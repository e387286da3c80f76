// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song picture's text through Pango, with no display: the picture's face (CJK-capable,
// so the Japanese lines render) and, for characters it lacks, the fallback fonts
// fontconfig offers, as the window's text has. A text is measured as wide as Pango lays
// it out and as high as the face's own line (so the header's line height is the face's
// whatever a line holds); it is drawn with its baseline at the face's ascent below its
// top. Invalid UTF-8 (a file name in another encoding) shows U+FFFD for each bad byte.
// Every object lays out with one font map for the process, so a face is loaded once;
// Pango is called under one lock, so objects may be used on any thread.
// Plain C++ on cairo and Pango: no toolkit include.
#include <cairo.h>

#include <functional>
#include <string>
#include <thread>

#include "view/paint_dc.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace korvanel {

// Loads the font configuration and the picture's face (about 12 ms) on a thread of its
// own, so that it overlaps with what the caller does meanwhile (reading the song); the
// first text waits for what is left of it. Joined when the object goes.
class FontsAhead {
public:
    FontsAhead();
    ~FontsAhead();
    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;

private:
    std::thread m_thread;
};

constexpr const char* kPictureFontFace = "IPAGothic";
constexpr double kPictureFontSize = 12.0;  // pixels

class PictureText {
public:
    PictureText();
    ~PictureText();
    PictureText(const PictureText&) = delete;
    PictureText& operator=(const PictureText&) = delete;

    TextExtent Measure(const std::string& utf8);
    // Draws the text in cr's source with its top-left corner at (x, y).
    void Draw(cairo_t* cr, double x, double y, const std::string& utf8);
    // Adds the outlines of the text's glyphs at (x, y) to cr's path.
    void AddPath(cairo_t* cr, double x, double y, const std::string& utf8);
    // Each glyph of the text as drawn on cr with its top-left corner at (x, y): the font,
    // the glyph, its origin, its advance and the characters it stands for (UTF-8), in
    // drawing order. A character no font has comes with no font (Pango draws a box there).
    using GlyphSink = std::function<void(cairo_scaled_font_t* font, unsigned long glyph, double x, double y,
                                         double advance, const std::string& characters)>;
    void Glyphs(cairo_t* cr, double x, double y, const std::string& utf8, const GlyphSink& sink);
    // The characters of the text that no installed font has (drawn as boxes).
    int MissingGlyphs(const std::string& utf8);

private:
    PangoLayout* Laid(PangoLayout* layout, const std::string& utf8);
    PangoLayout* DrawLayout(cairo_t* cr, const std::string& utf8);

    PangoContext* m_measureContext;
    PangoContext* m_drawContext;
    PangoLayout* m_measure;
    PangoLayout* m_draw;
    double m_drawAscent = 0;
    int m_height = 0;
};

}  // namespace korvanel
