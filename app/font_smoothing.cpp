// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/font_smoothing.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace korvanel::app {

void DrawIpaFontsSmoothed()
{
    static bool done = false;
    if (done) return;
    done = true;
    // Outlines, smoothed and unhinted: hinted to the pixel grid at 13 pixels the
    // thin strokes of "B" and "8" fall apart.
    static const char kRule[] =
        "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
        "<match target=\"font\"><test name=\"family\" compare=\"contains\"><string>IPA</string></test>"
        "<edit name=\"embeddedbitmap\" mode=\"assign\"><bool>false</bool></edit>"
        "<edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>"
        "<edit name=\"hinting\" mode=\"assign\"><bool>false</bool></edit>"
        "<edit name=\"hintstyle\" mode=\"assign\"><const>hintnone</const></edit>"
        "</match></fontconfig>";
    // The system's configuration with the rule after it, for fontconfig and for the
    // font map GTK already made.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRule), FcTrue) &&
        FcConfigSetCurrent(config)) {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    }
    FcConfigDestroy(config);  // the holders keep their references
}

}  // namespace korvanel::app
