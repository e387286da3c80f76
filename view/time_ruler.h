// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time ruler over the song picture: bars and beats from the song's time signatures
// (4/4 until one says otherwise), whole seconds from its tempo map, placed on the
// picture's own time axis (x = whole quarter notes times the horizontal zoom, as the
// painter places events), with labels thinned so that no two overlap at any zoom.
// Drawn through the painter's device seam above the tracks: by the window's ruler strip
// and by korvanel-cli render --ruler; never part of the picture otherwise.
// Plain C++: no toolkit include.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/song.h"
#include "document/song_time.h"
#include "view/paint_dc.h"
#include "view/play_marks.h"

namespace korvanel {

// A time signature from tick on; the beat is the note value of the denominator.
struct TimeSignature {
    uint64_t tick = 0;
    int numerator = 4;
    int denominator = 4;
    friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};

// The song's time signatures in tick order, the first at tick 0 (4/4 when none is there).
// Formats 0 and 1 gather every track's (meta FF 58); format 2 takes its first track's, the
// one its lanes' time axis starts with. A signature of 0 beats or a beat finer than a
// 64th note is left out, as is all but the last of several at one tick.
std::vector<TimeSignature> TimeSignaturesOf(const CSong& song);

// What the ruler is laid out from, made once for a song (the paints reuse it).
struct RulerTimes {
    std::vector<TimeSignature> meters{TimeSignature{}};
    TempoMap map;           // the song's tempo map (120 beats a minute where none is set)
    uint16_t division = 0;  // ticks per quarter note; 0 or SMPTE: no ruler marks
};
RulerTimes MakeRulerTimes(const CSong& song, const SongTime& time);

struct RulerMark {
    int x = 0;
    int number = 0;     // the bar (from 1) or the second (from 0)
    std::string label;  // empty: a tick without a label
};

struct RulerLayout {
    std::vector<RulerMark> bars;     // a line at each bar (or each n-th when they crowd)
    std::vector<RulerMark> beats;    // short ticks between the bars, where there is room
    std::vector<RulerMark> seconds;  // ticks at whole seconds, some labelled "m:ss"
};

// Nearest two ticks (of one row) are drawn this far apart at least, and a label keeps
// this much room before the next one.
constexpr int kRulerTickGap = 3;
constexpr int kRulerLabelGap = 10;
// A label is written this far right of its tick.
constexpr int kRulerLabelOffset = 2;

// The marks whose x lies in [0, right), at the horizontal zoom. width gives a label's
// width in device units (the device's font).
RulerLayout LayoutRuler(const RulerTimes& times, unsigned zoomX, int right,
                        const std::function<int(const std::string&)>& width);

// "m:ss" for a whole second; minutes grow as needed.
std::string RulerSecondsLabel(int seconds);

// The strip's height on a device: two rows of its text (bars, then seconds).
int RulerHeight(PaintDC& dc);
// Paints the strip with its top at y = top, across [0, right): its frame, the bars and
// beats in the upper row, the seconds in the lower, and the play marks over them, drawn
// as across the lanes (PaintPlayMarks).
void PaintTimeRuler(PaintDC& dc, const RulerLayout& layout, int top, int right, const PlayMarks& marks);

// Passes every primitive on shifted by (dx, dy): the song picture drawn below the ruler.
class OffsetPaintDC : public PaintDC {
public:
    OffsetPaintDC(PaintDC& inner, int dx, int dy) : m_inner(inner), m_dx(dx), m_dy(dy) {}
    void Text(int x, int y, const std::string& text) override { m_inner.Text(x + m_dx, y + m_dy, text); }
    TextExtent MeasureText(const std::string& text) override { return m_inner.MeasureText(text); }
    void Line(int x1, int y1, int x2, int y2) override { m_inner.Line(x1 + m_dx, y1 + m_dy, x2 + m_dx, y2 + m_dy); }
    void Ellipse(int l, int t, int r, int b) override { m_inner.Ellipse(l + m_dx, t + m_dy, r + m_dx, b + m_dy); }
    void Rectangle(int l, int t, int r, int b) override { m_inner.Rectangle(l + m_dx, t + m_dy, r + m_dx, b + m_dy); }

private:
    PaintDC& m_inner;
    int m_dx;
    int m_dy;
};

}  // namespace korvanel
