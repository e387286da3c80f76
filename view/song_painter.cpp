#include "view/song_painter.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

namespace korvanel {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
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
    if (!clip) return true;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return left < clip->right && right > clip->left && top < clip->bottom && bottom > clip->top;
}

// One paint: the song's geometry with the view's working values.
class Painter {
public:
    Painter(PaintDC& dc, const SongPaintInput& in, SongPaintState& state)
        : m_dc(dc), m_in(in), m_s(state), m_zoomY(int(in.zoomY)), m_lane(int(in.zoomY) * kLaneHeight)
    {
    }

    void Paint()
    {
        const CSong& song = *m_in.song;
        m_s.nLineHeight = int(m_dc.MeasureText("W").height * 1.1);
        m_s.nLine = 0;
        const std::string first = "ファイル名=" + m_in.path;
        HeaderText(first);
        m_s.firstLineWidth = m_dc.MeasureText(first).width;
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
        for (size_t i = 0; i < held; ++i) {
            const CMIDITrack& track = *song.m_arrTracks[i];
            DrawTrackHeader(int(i), track.m_lLength);
            for (const CMIDIEvent& event : track.m_arrEvents) DrawEvent(int(i), event);
        }
    }

private:
    void HeaderText(const std::string& text)
    {
        const int y = m_s.nLineHeight * m_s.nLine;
        if (!m_in.clip || (y < m_in.clip->bottom && y + m_s.nLineHeight > m_in.clip->top)) m_dc.Text(0, y, text);
    }

    void DrawTrackHeader(int track, long length)
    {
        const std::string text = Format("トラック#%d (長さ=%ld ﾊﾞｲﾄ)", track, length);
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

    void DrawEvent(int track, const CMIDIEvent& event)
    {
        m_s.lTime += event.m_lDelta;
        const unsigned division = m_in.song->m_wDivision;
        if (division == 0) return;  // no time scale: no marks
        const int y0 = m_s.nLineHeight * m_s.nLine + m_lane * track;
        // Integer division first: every event inside one quarter note shares its x.
        const int64_t quarter = int64_t(m_s.lTime) / int64_t(division);
        const int64_t x64 = quarter * int64_t(m_in.zoomX);
        if (x64 + 5 > kPaintMaxX) return;
        // Far left of the picture (negative deltas): never visible, keep it in range.
        const int x = x64 < -(1 << 30) ? -(1 << 30) : int(x64);
        const int x2 = x + 5;
        const int yMid = y0 + m_lane / 2;
        int yBottom = yMid + 5;
        const int kind = event.m_bStatus & 0xF0;
        if (kind == 0x90 || kind == 0x80) {
            const int velocity = event.m_arrData.empty() ? 0 : event.m_arrData[0];
            if (velocity != 0) {
                const int yTop = yMid + m_zoomY * (60 - int(event.m_bData1));
                yBottom = yTop + 4;
                if (yBottom > kPaintMaxY) return;
                if (Intersects(m_in.clip, x, yTop, x2, yBottom)) m_dc.Ellipse(x, yTop, x2, yBottom);
            }
        } else {
            const int base = y0 + 60 * m_zoomY;
            if (Intersects(m_in.clip, x, base - 5, x2, base)) m_dc.Rectangle(x, base, x2, base - 5);
        }
        if (x2 > m_s.nMaxX) m_s.nMaxX = x2;
        if (yBottom > m_s.nMaxY) m_s.nMaxY = yBottom;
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
    Painter(dc, in, state).Paint();
    return true;
}

CSize ExtentFromMaxima(int maxX, int maxY)
{
    return CSize{int32_t(double(maxX) * 1.1), int32_t(double(maxY) * 1.1)};
}

}  // namespace korvanel
