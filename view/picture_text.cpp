// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/picture_text.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <mutex>
#include <system_error>

namespace korvanel {
namespace {

// The text with every byte that does not begin a valid UTF-8 sequence as U+FFFD.
std::string ValidUtf8(const std::string& text)
{
    const char* end = nullptr;
    if (g_utf8_validate(text.data(), gssize(text.size()), &end)) return text;
    std::string valid;
    const char* at = text.data();
    const char* const stop = text.data() + text.size();
    while (at < stop) {
        g_utf8_validate(at, stop - at, &end);
        valid.append(at, end);
        if (end == stop) break;
        valid += "\xEF\xBF\xBD";
        at = end + 1;
    }
    return valid;
}

// Font maps are not safe on several threads at once; every call into Pango holds this.
std::mutex& PangoLock()
{
    static std::mutex lock;
    return lock;
}

// Kept to the end of the process: the faces and fallback lists it has loaded serve every
// picture.
PangoFontMap* FontMap()
{
    static PangoFontMap* const map = pango_cairo_font_map_new();
    return map;
}

// The face's own line as its font file gives it, with the context's font options.
cairo_font_extents_t FaceExtents(PangoContext* context)
{
    cairo_font_extents_t extents{};
    PangoFontDescription* face = pango_font_description_from_string(kPictureFontFace);
    pango_font_description_set_absolute_size(face, kPictureFontSize * PANGO_SCALE);
    PangoFont* font = pango_context_load_font(context, face);
    pango_font_description_free(face);
    if (font) {
        if (cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)))
            cairo_scaled_font_extents(scaled, &extents);
        g_object_unref(font);
    }
    return extents;
}

PangoLayout* NewLayout(PangoContext* context)
{
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* face = pango_font_description_from_string(kPictureFontFace);
    pango_font_description_set_absolute_size(face, kPictureFontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, face);
    pango_font_description_free(face);
    pango_layout_set_single_paragraph_mode(layout, TRUE);  // a line break in a name is a character
    return layout;
}

}  // namespace

FontsAhead::FontsAhead()
{
    try {
        m_thread = std::thread([] { PictureText().Measure("W"); });
    } catch (const std::system_error&) {
        // No thread: the first text loads the configuration itself.
    }
}

FontsAhead::~FontsAhead()
{
    if (m_thread.joinable()) m_thread.join();
}

PictureText::PictureText()
{
    const std::lock_guard lock(PangoLock());
    m_measureContext = pango_font_map_create_context(FontMap());
    m_drawContext = pango_font_map_create_context(FontMap());
    m_measure = NewLayout(m_measureContext);
    m_draw = NewLayout(m_drawContext);
    m_height = int(std::lround(FaceExtents(m_measureContext).height));
}

PictureText::~PictureText()
{
    const std::lock_guard lock(PangoLock());
    g_object_unref(m_draw);
    g_object_unref(m_measure);
    g_object_unref(m_drawContext);
    g_object_unref(m_measureContext);
}

PangoLayout* PictureText::Laid(PangoLayout* layout, const std::string& utf8)
{
    const std::string valid = ValidUtf8(utf8);
    pango_layout_set_text(layout, valid.data(), int(valid.size()));
    return layout;
}

TextExtent PictureText::Measure(const std::string& utf8)
{
    const std::lock_guard lock(PangoLock());
    PangoRectangle logical{};
    pango_layout_get_extents(Laid(m_measure, utf8), nullptr, &logical);
    return {int(std::lround(double(logical.width) / PANGO_SCALE)), m_height};
}

PangoLayout* PictureText::DrawLayout(cairo_t* cr, const std::string& utf8)
{
    pango_cairo_update_context(cr, m_drawContext);  // the target's font options
    pango_layout_context_changed(m_draw);
    // The baseline where the face puts it on this target (unhinted on vector surfaces).
    m_drawAscent = FaceExtents(m_drawContext).ascent;
    return Laid(m_draw, utf8);
}

void PictureText::Draw(cairo_t* cr, double x, double y, const std::string& utf8)
{
    const std::lock_guard lock(PangoLock());
    PangoLayout* layout = DrawLayout(cr, utf8);
    cairo_move_to(cr, x, y + m_drawAscent);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
    cairo_new_path(cr);
}

void PictureText::AddPath(cairo_t* cr, double x, double y, const std::string& utf8)
{
    const std::lock_guard lock(PangoLock());
    PangoLayout* layout = DrawLayout(cr, utf8);
    cairo_move_to(cr, x, y + m_drawAscent);
    pango_cairo_layout_line_path(cr, pango_layout_get_line_readonly(layout, 0));
}

void PictureText::Glyphs(cairo_t* cr, double x, double y, const std::string& utf8, const GlyphSink& sink)
{
    const std::lock_guard lock(PangoLock());
    PangoLayout* layout = DrawLayout(cr, utf8);
    const char* text = pango_layout_get_text(layout);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    double pen = x * PANGO_SCALE;  // as Pango's own renderer adds up the widths
    const double baseline = y + m_drawAscent;
    for (GSList* l = line ? line->runs : nullptr; l; l = l->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(l->data);
        const PangoGlyphString* glyphs = run->glyphs;
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = glyphs->glyphs[i];
            const int start = glyphs->log_clusters[i];
            int end = run->item->length;  // the cluster ends where the next one begins
            for (int k = 0; k < glyphs->num_glyphs; ++k)
                if (glyphs->log_clusters[k] > start && glyphs->log_clusters[k] < end) end = glyphs->log_clusters[k];
            const bool missing = (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0;
            if (font && g.glyph != PANGO_GLYPH_EMPTY)
                sink(missing ? nullptr : font, missing ? 0 : g.glyph, (pen + g.geometry.x_offset) / PANGO_SCALE,
                     baseline + double(g.geometry.y_offset) / PANGO_SCALE, double(g.geometry.width) / PANGO_SCALE,
                     std::string(text + run->item->offset + start, size_t(end - start)));
            pen += g.geometry.width;
        }
    }
}

int PictureText::MissingGlyphs(const std::string& utf8)
{
    const std::lock_guard lock(PangoLock());
    return pango_layout_get_unknown_glyphs_count(Laid(m_measure, utf8));
}

}  // namespace korvanel
