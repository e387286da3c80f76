// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song picture as a file, with no display: PNG (the screen's pixel device,
// picture_png.h), SVG and PDF (written as they are painted, svg_paint_dc.h and
// pdf_paint_dc.h), or the painter's primitives as text (.ops: one primitive a line, in drawing order).
// Error policy: returns false with one sentence in plain words; never throws. The
// file is replaced atomically, so a failed export leaves an earlier one as it was.
// Plain C++ on cairo and Pango: no toolkit include.
#include <cstdint>
#include <string>
#include <vector>

#include "view/song_painter.h"

namespace korvanel {

enum class PictureFormat { kOps, kPng, kSvg, kPdf };

// The format named by the file's extension (any case); false for any other.
bool PictureFormatFromPath(const std::string& path, PictureFormat& format);

// Paints once into bytes (the file's whole contents); false with one sentence in error.
bool PictureBytes(const SongPaintInput& in, PictureFormat format, std::vector<uint8_t>& bytes, std::string& error);

// Paints once and writes the result. The picture is the drawing's extent
// (1.1 x the right-most and lowest points drawn, as the view's scroll size).
bool ExportPicture(const SongPaintInput& in, PictureFormat format, const std::string& path, std::string& error);

// The .ops text of one paint: "metrics LINE_HEIGHT FIRST_LINE_WIDTH", every primitive,
// then "extent WIDTH HEIGHT".
std::string OpsText(const SongPaintInput& in);

}  // namespace korvanel
