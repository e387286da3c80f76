// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song picture as a PNG file, painted by the screen's pixel device (the window's
// marks and lines, pixel for pixel) in bands of rows on the encoder's threads, each band
// compressed as it is painted (png_encoder.h), so no whole picture is ever held. The
// device draws in black, white and the grays of text: the file is gray, or RGB should a
// band hold any other colour.
// Plain C++ on cairo and Pango: no toolkit include.
#include <cstdint>
#include <string>
#include <vector>

#include "view/song_painter.h"

namespace korvanel {

// Replaces bytes with the PNG file of in's picture (its clip ignored), width x height
// pixels. in.index, when set, must be up to date with the song and hold the extent of
// in's zoom (a paint of in did both): the bands only read it, side by side.
bool PicturePng(const SongPaintInput& in, int width, int height, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace korvanel
