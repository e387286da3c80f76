// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/song_painter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

#include "view/time_ruler.h"
#include "view/track_heading.h"

namespace korvanel {
namespace {

// Draws the song picture on a PaintDC and raises the maxima from which the drawing extent is
// computed. PaintSong checks the input and, when a ruler is wanted, shifts the picture down to
// make room. Painter::Paint then goes through header lines and tracks in order, advancing
// m_s.nLine, on which the y positions depend. A track's events are either all walked or, with an
// index, narrowed to the run that can reach the clip; ApplyExtent then supplies the maxima of
// those skipped. Drawing and measuring share MarkOf, so they agree on positions.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up a va_list, so it gets the copy and args stays fresh for the writing pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

bool Intersects(const std::optional<PaintRect>& clip, int left, int top, int right, int bottom)
{
    // Corners may come in either order. Touching edges do not meet: a mark from x 95 to 100 misses
    // a clip that starts at 100.
    if (!clip) return true;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return left < clip->right && right > clip->left && top < clip->bottom && bottom > clip->top;
}

// One paint: the song's geometry with the view's working values.
class Painter {
public:
    // zoomY becomes a signed int here, since note offsets multiply it by negative numbers. Both in
    // and state are held by reference and must outlive the painter.
    Painter(PaintDC& dc, const SongPaintInput& in, SongPaintState& state)
        : m_dc(dc), m_in(in), m_s(state), m_zoomY(int(in.zoomY)), m_lane(int(in.zoomY) * kLaneHeight)
    {}

    void Paint()
    {
        const CSong& song = *m_in.song;
        m_s.nLineHeight = int(m_dc.MeasureText("W").height * 1.1);
        m_s.nLine = 0;
        const std::string first = "ファイル名=" + m_in.path;
        HeaderText(first);
        m_s.firstLineWidth = m_dc.MeasureText(first).width;
        // No other text is measured for width, so a long track heading does not widen the picture.
        m_s.nMaxX = m_s.firstLineWidth;
        m_s.nLine = 1;
        HeaderText(Format("サイズ=%ld", m_in.fileSize));
        m_s.nLine = 2;
        HeaderText(Format("フォーマット=%d", int(song.m_wFormat)));
        m_s.nLine = 3;
        HeaderText(Format("トラック数=%d", int(song.m_wTrackCount)));
        const size_t held = song.m_arrTracks.size();
        if (song.m_wTrackCount != held) {
            ++m_s.nLine;
            HeaderText(Format("ヘッダと実際のトラック数が異なります=%d/%d", int(song.m_wTrackCount), int(held)));
        }
        ++m_s.nLine;
        HeaderText(Format("Division=%d", int(song.m_wDivision)));
        SongPaintIndex* index = m_in.index;
        // A zoom of 0 would divide by zero in DrawVisibleEvents, and a division of 0 gives no
        // quarters to search by.
        const bool indexed = index && song.m_wDivision != 0 && m_in.zoomX != 0;
        if (indexed) index->Sync(song);
        // The line track 0 will have once DrawTrackHeader has advanced nLine; ApplyExtent rebuilds
        // each track's line from it.
        const int firstLine = m_s.nLine + 1;
        for (size_t i = 0; i < held; ++i) {
            const CMIDITrack& track = *song.m_arrTracks[i];
            DrawTrackHeader(int(i), track.m_lLength);
            // A track with a negative delta is not sorted by quarter, so its events are walked one
            // by one.
            if (indexed && index->Usable(i))
                DrawVisibleEvents(int(i), track, *index);
            else
                for (const CMIDIEvent& event : track.m_arrEvents) DrawEvent(int(i), event);
        }
        if (indexed) ApplyExtent(*index, firstLine);
    }

private:
    void HeaderText(const std::string& text)
    {
        const int y = m_s.nLineHeight * m_s.nLine;
        if (!m_in.clip || (y < m_in.clip->bottom && y + m_s.nLineHeight > m_in.clip->top)) m_dc.Text(0, y, text);
    }

    // Must run before the track's events: it advances nLine, which MarkOf reads, and restarts the
    // track's time.
    void DrawTrackHeader(int track, long length)
    {
        const std::string text = TrackHeadingText(track, length);
        ++m_s.nLine;
        const int y0 = m_s.nLineHeight * m_s.nLine + m_lane * track;
        if (!m_in.clip || (y0 < m_in.clip->bottom && y0 + m_s.nLineHeight > m_in.clip->top)) m_dc.Text(1, y0, text);
        m_s.lTime = 0;
        int y = y0 + m_lane / 2;
        if (y > kPaintMaxY) return;
        if (Intersects(m_in.clip, 1, y + 2, kPaintMaxX, y + 3)) m_dc.Line(1, y + 2, kPaintMaxX, y + 2);
        y += m_lane / 4;
        if (y > kPaintMaxY) return;
        if (Intersects(m_in.clip, 1, y, kPaintMaxX, y + 1)) m_dc.Line(1, y, kPaintMaxX, y);
    }

    // Where one event's mark goes; the time is the track's time at the event.
    struct Mark {
        enum Kind { kNone, kEllipse, kRect } kind = kNone;
        // Separate from kind: a note of velocity 0 is not drawn yet counts, while a mark past the
        // right edge, or an ellipse below the bottom, does neither.
        bool counts = false;  // raises the extents
        int x = 0, x2 = 0, top = 0, bottom = 0, yBottom = 0;
    };
    // Changes no state, but nLine must already be the track's own line.
    Mark MarkOf(int track, const CMIDIEvent& event, long time) const
    {
        Mark mark;
        const unsigned division = m_in.song->m_wDivision;
        if (division == 0) return mark;  // no time scale: no marks
        const int y0 = m_s.nLineHeight * m_s.nLine + m_lane * track;
        // Integer division first: every event inside one quarter note shares its x.
        const int64_t quarter = int64_t(time) / int64_t(division);
        // With division 480 and zoom 20, time 959 is quarter 1 and x 20; time 1000 is quarter 2
        // and x 40.
        const int64_t x64 = quarter * int64_t(m_in.zoomX);
        // Tested in 64 bits, so the narrowing to int below cannot overflow on the right.
        if (x64 + 5 > kPaintMaxX) return mark;
        // Far left of the picture (negative deltas): never visible, keep it in range.
        mark.x = x64 < -(1 << 30) ? -(1 << 30) : int(x64);
        mark.x2 = mark.x + 5;
        const int yMid = y0 + m_lane / 2;
        mark.yBottom = yMid + 5;
        // Drops the channel: 0x93 becomes 0x90.
        const int kind = event.m_bStatus & 0xF0;
        if (kind == 0x90 || kind == 0x80) {
            const int velocity = event.m_arrData.empty() ? 0 : event.m_arrData[0];
            if (velocity != 0) {
                // Note 60 sits at the lane's middle and higher notes go up: at zoom 2, note 64
                // starts 8 pixels above it.
                const int yTop = yMid + m_zoomY * (60 - int(event.m_bData1));
                mark.yBottom = yTop + 4;
                if (mark.yBottom > kPaintMaxY) return mark;
                mark.kind = Mark::kEllipse;
                mark.top = yTop;
                mark.bottom = mark.yBottom;
            }
        } else {
            // The square's bottom lies above its top, so DrawEvent swaps them for Intersects. Its
            // height counts as yMid + 5, whatever base is.
            const int base = y0 + 60 * m_zoomY;
            mark.kind = Mark::kRect;
            mark.top = base;
            mark.bottom = base - 5;
        }
        mark.counts = true;
        return mark;
    }

    // The delta is added even for events that draw nothing, since later positions build on it. The
    // extents rise for clipped marks too.
    void DrawEvent(int track, const CMIDIEvent& event)
    {
        m_s.lTime += event.m_lDelta;
        const Mark mark = MarkOf(track, event, m_s.lTime);
        if (mark.kind == Mark::kEllipse && Intersects(m_in.clip, mark.x, mark.top, mark.x2, mark.bottom))
            m_dc.Ellipse(mark.x, mark.top, mark.x2, mark.bottom);
        if (mark.kind == Mark::kRect && Intersects(m_in.clip, mark.x, mark.bottom, mark.x2, mark.top))
            m_dc.Rectangle(mark.x, mark.top, mark.x2, mark.bottom);
        if (!mark.counts) return;
        if (mark.x2 > m_s.nMaxX) m_s.nMaxX = mark.x2;
        if (mark.yBottom > m_s.nMaxY) m_s.nMaxY = mark.yBottom;
    }

    // The events of the quarters whose marks can reach the clip (all that can be drawn
    // without one), when the clip meets the rows the track's marks can take at all.
    void DrawVisibleEvents(int track, const CMIDITrack& events, const SongPaintIndex& index)
    {
        const int64_t zoomX = m_in.zoomX;
        int64_t fromQuarter = 0, toQuarter = INT64_MAX;
        if (m_in.clip) {
            // x = quarter * zoomX reaches the clip when left - 5 < x < right.
            const int64_t left = int64_t(m_in.clip->left) - 5, right = m_in.clip->right;
            // With zoom 10 and a clip from 100 to 200, left is 95 and the first quarter is 10:
            // quarter 9 ends at 95, short of the clip. The last is 199 / 10 = 19, as quarter 20
            // starts at 200, just outside.
            fromQuarter = left < 0 ? 0 : left / zoomX + 1;
            toQuarter = right <= 0 ? -1 : (right - 1) / zoomX;
            const int64_t y0 = int64_t(m_s.nLineHeight) * m_s.nLine + int64_t(m_lane) * track;
            const int64_t yMid = y0 + m_lane / 2, base = y0 + 60 * int64_t(m_zoomY);
            // The highest and lowest rows a mark can take, with note bytes 255 and 0 as the limits
            // and the squares' rows included. A narrower band would lose marks.
            const int64_t top = std::min(yMid + int64_t(m_zoomY) * (60 - 255), base - 5);
            const int64_t bottom = std::max(yMid + int64_t(m_zoomY) * 60 + 4, base);
            // -1 lies below every quarter of an ordered track, so the range asked for is empty.
            if (!(top < m_in.clip->bottom && bottom > m_in.clip->top)) toQuarter = -1;
        }
        const SongPaintIndex::Range range = index.Find(size_t(track), fromQuarter, toQuarter);
        // DrawEvent adds the first event's own delta, so the time must start just before it.
        m_s.lTime = long(range.timeBefore);
        for (size_t e = range.first; e < range.end; ++e) DrawEvent(track, events.m_arrEvents[e]);
        // Leaves the track's full time, as a walk over all events would.
        m_s.lTime = long(index.At(size_t(track)).time);
    }

    // The maxima of every drawable event of the indexed tracks, as a full paint takes
    // them; measured once for each zoom and kept in the index.
    void ApplyExtent(SongPaintIndex& index, int firstLine)
    {
        // Line height and first line are part of the key because marks move down with them.
        const SongPaintIndex::Extent* kept = index.FindExtent(m_in.zoomX, m_in.zoomY, m_s.nLineHeight, firstLine);
        if (!kept) {
            // INT32_MIN loses every comparison below, so a song whose events do not count raises
            // nothing.
            SongPaintIndex::Extent measured{m_in.zoomX, m_in.zoomY, m_s.nLineHeight, firstLine, INT32_MIN, INT32_MIN};
            const int line = m_s.nLine;
            for (size_t i = 0; i < index.TrackCount(); ++i) {
                // Such tracks were walked in full by Paint and have raised the maxima already.
                if (!index.Usable(i)) continue;
                // MarkOf takes its line from nLine, so it is borrowed for the measuring and put
                // back afterwards.
                m_s.nLine = firstLine + int(i);
                const std::vector<CMIDIEvent>& events = m_in.song->m_arrTracks[i]->m_arrEvents;
                long time = 0;
                // Later events lie past the right edge at any zoom of 1 or more and would not
                // count.
                const size_t end = index.At(i).drawableEnd;
                for (size_t e = 0; e < end; ++e) {
                    time += events[e].m_lDelta;
                    const Mark mark = MarkOf(int(i), events[e], time);
                    if (!mark.counts) continue;
                    measured.maxX = std::max(measured.maxX, mark.x2);
                    measured.maxY = std::max(measured.maxY, mark.yBottom);
                }
            }
            m_s.nLine = line;
            index.KeepExtent(measured);
            kept = index.FindExtent(m_in.zoomX, m_in.zoomY, m_s.nLineHeight, firstLine);
        }
        if (kept->maxX > m_s.nMaxX) m_s.nMaxX = kept->maxX;
        if (kept->maxY > m_s.nMaxY) m_s.nMaxY = kept->maxY;
    }

    PaintDC& m_dc;
    const SongPaintInput& m_in;
    SongPaintState& m_s;
    const int m_zoomY;
    const int m_lane;
};

}  // namespace

bool PaintSong(PaintDC& dc, const SongPaintInput& in, SongPaintState& state)
{
    if (in.path.empty() || !in.song) return false;
    if (!in.ruler) {
        Painter(dc, in, state).Paint();
        return true;
    }
    // The ruler along the top, as wide as the picture; the picture as ever below it.
    const int height = RulerHeight(dc);
    SongPaintInput below = in;
    below.ruler = nullptr;
    // The picture's own coordinates start below the ruler: with a height of 20, a clip from 0 to
    // 100 becomes -20 to 80.
    if (in.clip) below.clip = PaintRect{in.clip->left, in.clip->top - height, in.clip->right, in.clip->bottom - height};
    OffsetPaintDC shifted(dc, 0, height);
    Painter(shifted, below, state).Paint();
    // The ruler comes after the picture because its width depends on the nMaxX just found: 1000
    // gives 1100, and 5200 would give 5720 but is capped at kPaintMaxX.
    const int right = std::min(kPaintMaxX, int(ExtentFromMaxima(state.nMaxX, 0).cx));
    if (!in.clip || (in.clip->top < height && in.clip->bottom > 0)) {
        const RulerLayout layout = LayoutRuler(*in.ruler, in.zoomX, right,
                                               [&dc](const std::string& text) { return dc.MeasureText(text).width; });
        PaintTimeRuler(dc, layout, 0, right, PlayMarks{});
    }
    state.nMaxY += height;
    return true;
}

CSize ExtentFromMaxima(int maxX, int maxY)
{
    // The casts cut off the fraction: 1005 gives 1105.
    return CSize{int32_t(double(maxX) * 1.1), int32_t(double(maxY) * 1.1)};
}


}  // namespace korvanel
