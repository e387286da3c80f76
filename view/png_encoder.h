// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PNG file of 8-bit gray or RGB pixels, made for speed: every row takes the same
// filter ("up", which turns the picture's long runs of equal rows into zeros), zlib's
// run-length matching at level 1, and the rows are compressed in slices on several
// threads whose deflate streams join into one (deflate_parts.h).
// A decoder sees one ordinary image.
// Error policy: returns false with one sentence in plain words; never throws.
// Plain C++ on zlib: no toolkit include.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvanel {

struct PngFormat {
    int width = 0;
    int height = 0;
    int channels = 1;  // 1: gray; 3: red, green, blue
};

// Writes rows [from, to) of the image into out, width * channels bytes a row, back to
// back. Called on up to the encoder's threads at once, each with its worker number
// (0 to threads - 1), so a source can keep what it needs for each.
using PngRowSource = std::function<void(unsigned worker, int from, int to, uint8_t* out)>;

// The threads an encoding takes: one a processor, at most 8.
unsigned PngThreads();

// Replaces out with the PNG file of the image whose rows source gives, compressed on
// threads threads.
bool EncodePng(const PngFormat& format, const PngRowSource& source, unsigned threads, std::vector<uint8_t>& out,
               std::string& error);

// The same for pixels in memory (height rows of width * channels bytes).
bool EncodePng(const PngFormat& format, const uint8_t* pixels, std::vector<uint8_t>& out, std::string& error);

}  // namespace korvanel
