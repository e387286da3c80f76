// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device that records every primitive instead of drawing it: the .ops text of
// korvanel-cli render and the tests' view of a paint. Text is measured with fixed
// cell metrics (a half-width character is one cell wide, any other two), so the
// numbers do not depend on the fonts installed.
// Plain C++: no toolkit include.
#include <string>
#include <vector>

#include "view/paint_dc.h"

namespace korvanel {

struct PaintOp {
    enum Kind { kText, kLine, kEllipse, kRect } kind;
    int a = 0, b = 0, c = 0, d = 0;  // text: x, y; others: the four integers as passed
    std::string text;

    // One line of the .ops format: "text X Y TEXT", "line X1 Y1 X2 Y2", ...
    std::string ToString() const;
    friend bool operator==(const PaintOp&, const PaintOp&) = default;
};

class RecordingPaintDC : public PaintDC {
public:
    explicit RecordingPaintDC(int cellWidth = 8, int cellHeight = 16) : m_cellWidth(cellWidth), m_cellHeight(cellHeight)
    {}

    void Text(int x, int y, const std::string& text) override;
    TextExtent MeasureText(const std::string& text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;

    const std::vector<PaintOp>& Ops() const { return m_ops; }
    void Clear() { m_ops.clear(); }

private:
    int m_cellWidth;
    int m_cellHeight;
    std::vector<PaintOp> m_ops;
};

// Half-width cells a UTF-8 text takes: ASCII and half-width katakana one, others two.
int TextCells(const std::string& utf8);

}  // namespace korvanel
