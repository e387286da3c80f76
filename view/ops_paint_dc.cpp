// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ops_paint_dc.h"

#include <cstdio>

namespace korvanel {

// Keeps each primitive as a PaintOp in call order, its integers untouched, and turns one into a
// line of text on request. Measuring needs no font: TextCells counts half-width cells and the
// device multiplies them by its cell size, so equal calls give equal records on any machine.
std::string PaintOp::ToString() const
{
    // The longest line, an ellipse of four 11-character integers, takes 55 characters and the
    // closing zero.
    char numbers[64];
    switch (kind) {
    case kText: {
        std::snprintf(numbers, sizeof numbers, "text %d %d ", a, b);
        // One call is one line, whatever the text holds (a file name may hold a
        // newline): control characters are written as \xHH and a backslash as \\.
        std::string line = numbers;
        for (const char c : text) {
            // Unsigned, as a signed char would make UTF-8 bytes from 0x80 up look smaller than
            // 0x20.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
                line += escaped;
            } else if (c == '\\') {
                line += "\\\\";
            } else {
                line += c;
            }
        }
        return line;
    }
    case kLine: std::snprintf(numbers, sizeof numbers, "line %d %d %d %d", a, b, c, d); break;
    case kEllipse: std::snprintf(numbers, sizeof numbers, "ellipse %d %d %d %d", a, b, c, d); break;
    case kRect: std::snprintf(numbers, sizeof numbers, "rect %d %d %d %d", a, b, c, d); break;
    }
    return numbers;
}

int TextCells(const std::string& utf8)
{
    int cells = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A text cut off inside a character is read no further than its end.
        if (i + length > utf8.size()) length = utf8.size() - i;
        unsigned code = lead;
        if (length == 2) code = (lead & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
        // The bytes EF BD B1 give 0xFF71, a half-width katakana, so one cell. Four-byte characters
        // keep the lead byte as their code, which counts as two cells.
        if (length == 3) code = (lead & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
        const bool half = code < 0x80 || (code >= 0xFF61 && code <= 0xFF9F);
        cells += half ? 1 : 2;
        i += length;
    }
    return cells;
}

void RecordingPaintDC::Text(int x, int y, const std::string& text)
{
    m_ops.push_back({PaintOp::kText, x, y, 0, 0, text});
}

TextExtent RecordingPaintDC::MeasureText(const std::string& text)
{
    return {TextCells(text) * m_cellWidth, m_cellHeight};
}

void RecordingPaintDC::Line(int x1, int y1, int x2, int y2)
{
    m_ops.push_back({PaintOp::kLine, x1, y1, x2, y2, {}});
}

void RecordingPaintDC::Ellipse(int left, int top, int right, int bottom)
{
    m_ops.push_back({PaintOp::kEllipse, left, top, right, bottom, {}});
}

void RecordingPaintDC::Rectangle(int left, int top, int right, int bottom)
{
    m_ops.push_back({PaintOp::kRect, left, top, right, bottom, {}});
}

}  // namespace korvanel
