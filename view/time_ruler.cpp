// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/time_ruler.h"

#include <algorithm>
#include <cstdio>

namespace korvanel {
namespace {

// Turns time signatures and a tempo map into spaced, labelled marks and paints them as a two-row
// strip. MakeRulerTimes collects the inputs, LayoutRuler places the marks for one zoom and width,
// and PaintTimeRuler draws them. Inside the layout, Bars and Seconds list candidates from left to
// right, SmallestStep finds a step for ticks and then for labels, and Thin drops what falls
// between. Both rows take x from AxisX, which keeps them aligned.
constexpr int kMaxDenominatorPower = 6;  // a 64th note

bool IsEndOfTrack(const CMIDIEvent& e)
{
    return e.m_bStatus == 0xFF && e.m_bData1 == 0x2F;
}
bool IsTimeSignature(const CMIDIEvent& e)
{
    return e.m_bStatus == 0xFF && e.m_bData1 == 0x58 && e.m_arrData.size() >= 2;
}

void GatherTrack(const CMIDITrack& track, std::vector<TimeSignature>& out)
{
    uint64_t tick = 0;
    for (const CMIDIEvent& e : track.m_arrEvents) {
        tick += static_cast<uint32_t>(e.m_lDelta);
        // The second byte is a power of two: 6 and 3 mean 6/8, as 1 << 3 is 8. A numerator of 0
        // would give Bars a bar of no length.
        if (IsTimeSignature(e) && e.m_arrData[0] > 0 && e.m_arrData[1] <= kMaxDenominatorPower)
            out.push_back({tick, e.m_arrData[0], 1 << e.m_arrData[1]});
        if (IsEndOfTrack(e)) break;
    }
}

// The x of a tick on the picture's axis: whole quarter notes times the zoom.
int64_t AxisX(uint64_t tick, unsigned division, unsigned zoomX)
{
    // The division cuts off first: at 480 ticks a quarter and zoom 10, ticks 960 to 1439 all give
    // x 20. Marks less than a quarter apart can share an x.
    return int64_t(tick / division) * int64_t(zoomX);
}

// True when consecutive marks among those the step keeps lie at least gap apart.
template <class Keep>
bool Spaced(const std::vector<RulerMark>& marks, int gap, Keep keep)
{
    // INT64_MIN stands for no mark kept yet and is tested first, as subtracting it would overflow.
    int64_t last = INT64_MIN;
    for (const RulerMark& m : marks) {
        if (!keep(m)) continue;
        if (last != INT64_MIN && m.x - last < gap) return false;
        last = m.x;
    }
    return true;
}

// The smallest step of the ladder whose kept marks are spaced by gap (the ladder ends
// where a step keeps at most one mark, which always fits).
template <class Next>
int64_t SmallestStep(const std::vector<RulerMark>& marks, int64_t from, int gap, int offset, Next next)
{
    int64_t step = from;
    while (!Spaced(marks, gap, [&](const RulerMark& m) { return (m.number - offset) % step == 0; })) {
        // Past the last number only the mark at offset is still kept, so larger steps change
        // nothing.
        if (step > int64_t(marks.empty() ? 0 : marks.back().number) + 1) break;
        step = next(step);
    }
    return step;
}

// Whole seconds go 1, 5, 10, 30 seconds, 1, 5, 10, 30 minutes, then hours: each a multiple
// of the one before, so the labelled ones are among the ticks drawn.
int64_t NextSecondsStep(int64_t step)
{
    static constexpr int64_t kLadder[] = {1, 5, 10, 30, 60, 300, 600, 1800, 3600};
    for (int64_t s : kLadder)
        if (s > step) return s;
    return step * 2;
}

// Numbers run on through the whole song, and a signature change starts a new bar even if the one
// before is not full. zoomX must be above 0: the last signature's stretch ends only at the right
// edge.
std::vector<RulerMark> Bars(const RulerTimes& times, unsigned zoomX, int right, std::vector<RulerMark>& beats)
{
    std::vector<RulerMark> bars;
    const unsigned division = times.division;
    int number = 1;
    for (size_t i = 0; i < times.meters.size(); ++i) {
        const TimeSignature& meter = times.meters[i];
        const uint64_t end = i + 1 < times.meters.size() ? times.meters[i + 1].tick : UINT64_MAX;
        const uint64_t quarter4 = uint64_t(division) * 4;
        // For 6/8 at 480 ticks, 1920 * 6 / 8 = 1440. A tiny division can round to 0, and without
        // the minimum of 1 the loop would not advance.
        const uint64_t barLength =
            std::max<uint64_t>(1, quarter4 * uint64_t(meter.numerator) / uint64_t(meter.denominator));
        for (uint64_t bar = meter.tick; bar < end; bar += barLength, ++number) {
            const int64_t x = AxisX(bar, division, zoomX);
            if (x >= right) return bars;
            // Bars within one quarter share an x and only the first gets a mark, but number still
            // counts: bars of 1/8 leave marks 1, 3, 5.
            if (bars.empty() || bars.back().x != x) bars.push_back({int(x), number, {}});
            for (int beat = 1; beat < meter.numerator; ++beat) {
                const uint64_t at = bar + quarter4 * uint64_t(beat) / uint64_t(meter.denominator);
                if (at >= end) break;
                const int64_t bx = AxisX(at, division, zoomX);
                if (bx >= right) break;
                if (beats.empty() || beats.back().x != bx) beats.push_back({int(bx), number, {}});
            }
        }
    }
    return bars;
}

std::vector<RulerMark> Seconds(const RulerTimes& times, unsigned zoomX, int right)
{
    std::vector<RulerMark> seconds;
    // Several seconds may share an x here; the tick step chosen later separates them.
    for (int64_t s = 0; s < INT32_MAX; ++s) {
        const int64_t x = AxisX(times.map.TickAt(s * 1000000), times.division, zoomX);
        if (x >= right) break;
        seconds.push_back({int(x), int(s), {}});
    }
    return seconds;
}

// The ticks and labels a row keeps: every tickStep-th tick, every labelStep-th labelled.
std::vector<RulerMark> Thin(std::vector<RulerMark> marks, int64_t tickStep, int64_t labelStep, int offset, int right,
                            const std::function<std::string(int)>& text, int labelWidth)
{
    std::vector<RulerMark> kept;
    int64_t labelFree = INT64_MIN;  // where the last label (and its gap) ends
    for (RulerMark& m : marks) {
        if ((m.number - offset) % tickStep != 0) continue;
        // With right at 100 and a label width of 20, a mark beyond x 78 gets no label but keeps
        // its tick.
        if ((m.number - offset) % labelStep == 0 && m.x + kRulerLabelOffset + labelWidth <= right && m.x >= labelFree) {
            m.label = text(m.number);
            labelFree = int64_t(m.x) + kRulerLabelOffset + labelWidth + kRulerLabelGap;
        }
        kept.push_back(std::move(m));
    }
    return kept;
}

}  // namespace

std::vector<TimeSignature> TimeSignaturesOf(const CSong& song)
{
    std::vector<TimeSignature> found;
    const auto& tracks = song.m_arrTracks;
    if (song.m_wFormat == 2) {
        if (!tracks.empty()) GatherTrack(*tracks.front(), found);
    } else {
        for (const auto& track : tracks) GatherTrack(*track, found);
    }
    // The sort must be stable: signatures at one tick stay in gathering order, so the last one
    // gathered wins below.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    std::vector<TimeSignature> out;
    if (found.empty() || found.front().tick != 0) out.push_back({});
    for (const TimeSignature& t : found) {
        if (!out.empty() && out.back().tick == t.tick)
            out.back() = t;
        else
            out.push_back(t);
    }
    return out;
}

RulerTimes MakeRulerTimes(const CSong& song, const SongTime& time)
{
    RulerTimes times;
    times.meters = TimeSignaturesOf(song);
    times.map = time.map;
    times.division = song.m_wDivision;
    return times;
}

std::string RulerSecondsLabel(int seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

RulerLayout LayoutRuler(const RulerTimes& times, unsigned zoomX, int right,
                        const std::function<int(const std::string&)>& width)
{
    RulerLayout layout;
    // No time scale, or SMPTE time (its ticks are no quarter notes): no marks.
    if (times.division == 0 || (times.division & 0x8000) || zoomX == 0 || right <= 0) return layout;

    std::vector<RulerMark> beats;
    std::vector<RulerMark> bars = Bars(times, zoomX, right, beats);
    if (!bars.empty()) {
        const auto doubled = [](int64_t s) { return s * 2; };
        // Bars count from 1, so offset 1 keeps the first bar at any step: a step of 4 keeps 1, 5,
        // 9.
        const int64_t tickStep = SmallestStep(bars, 1, kRulerTickGap, 1, doubled);
        const auto name = [](int n) { return std::to_string(n); };
        // The last number has the most digits, so its width serves for all labels. It must be read
        // before bars is moved into Thin.
        const int labelWidth = width(name(bars.back().number));
        const int64_t labelStep =
            SmallestStep(bars, tickStep, kRulerLabelOffset + labelWidth + kRulerLabelGap, 1, doubled);
        layout.bars = Thin(std::move(bars), tickStep, labelStep, 1, right, name, labelWidth);
        // Beats only while every bar has its line, and each beat a tick's gap from its neighbours.
        if (tickStep == 1) {
            // Both lists are in x order, so one pass is enough: next is the first bar right of the
            // beat, last the nearest mark on its left.
            size_t next = 0;
            int64_t last = INT64_MIN;
            for (const RulerMark& beat : beats) {
                while (next < layout.bars.size() && layout.bars[next].x <= beat.x) last = layout.bars[next++].x;
                const int64_t following = next < layout.bars.size() ? layout.bars[next].x : INT64_MAX;
                // In 4/4 at zoom 2, bars lie 8 apart and beats at 2, 4 and 6. The beat at 2 is too
                // near the bar, 4 is kept, and 6 is too near 4.
                if (beat.x - last < kRulerTickGap || following - beat.x < kRulerTickGap) continue;
                layout.beats.push_back(beat);
                last = beat.x;
            }
        }
    }

    std::vector<RulerMark> seconds = Seconds(times, zoomX, right);
    if (!seconds.empty()) {
        const int64_t tickStep = SmallestStep(seconds, 1, kRulerTickGap, 0, NextSecondsStep);
        const int labelWidth = width(RulerSecondsLabel(seconds.back().number));
        // At 120 beats a minute and zoom 1 a second is 2 wide, so ticks come every 5 seconds. A
        // label 25 wide needs 37, which 10 seconds (20) lack and 30 seconds (60) give.
        const int64_t labelStep =
            SmallestStep(seconds, tickStep, kRulerLabelOffset + labelWidth + kRulerLabelGap, 0, NextSecondsStep);
        layout.seconds = Thin(std::move(seconds), tickStep, labelStep, 0, right, RulerSecondsLabel, labelWidth);
    }
    return layout;
}

int RulerHeight(PaintDC& dc)
{
    // Must match the rows in PaintTimeRuler. A text height of 15 gives rows of 16 and a strip of
    // 34, the 2 being the middle and bottom lines.
    return 2 * int(dc.MeasureText("W").height * 1.1) + 2;
}

void PaintTimeRuler(PaintDC& dc, const RulerLayout& layout, int top, int right, const PlayMarks& marks)
{
    const int row = int(dc.MeasureText("W").height * 1.1);
    const int middle = top + row;
    const int bottom = top + 2 * row + 2;  // exclusive
    dc.Line(0, middle, right, middle);
    dc.Line(0, bottom - 1, right, bottom - 1);
    for (const RulerMark& bar : layout.bars) {
        dc.Line(bar.x, top, bar.x, middle);
        if (!bar.label.empty()) dc.Text(bar.x + kRulerLabelOffset, top, bar.label);
    }
    for (const RulerMark& beat : layout.beats) dc.Line(beat.x, middle - 4, beat.x, middle);
    for (const RulerMark& second : layout.seconds) {
        // Labelled seconds get a tick of the full row height, the others a short one at the
        // bottom.
        if (second.label.empty()) {
            dc.Line(second.x, bottom - 5, second.x, bottom - 1);
        } else {
            dc.Line(second.x, middle, second.x, bottom - 1);
            dc.Text(second.x + kRulerLabelOffset, middle + 1, second.label);
        }
    }
    // The marks as the lanes have them, across the strip.
    PaintPlayMarks(dc, marks, LaneSpan{top, bottom});
}

}  // namespace korvanel
