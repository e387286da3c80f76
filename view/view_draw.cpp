// SPDX-License-Identifier: GPL-3.0-or-later
// The view's OnDraw, and the sizing of the picture it paints. OnDraw only reads: it paints
// the song from the working values that SizePicture left (screen, printer and preview
// alike). SizePicture measures the picture as the canvas paints it (the window's font)
// and sets the extent and the scroll sizes; it runs whenever they can change. UI thread.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/utils.h>

#include "document/KorvanelDoc.h"
#include "view/KorvanelView.h"
#include "view/record_session.h"
#include "view/wx_paint_dc.h"
#include "view/wx_text_raster.h"

namespace {

// A paint that draws nothing and measures text as the canvas's paint does, each text once:
// the sizes are kept in `known` (the header's few lines) for the next measuring paint.
class MeasuringDC final : public korvanel::PaintDC {
public:
    using Known = std::vector<std::pair<std::string, korvanel::TextExtent>>;
    MeasuringDC(const wxFont& font, Known& known) : m_font(font), m_known(known) {}
    void Text(int, int, const std::string&) override {}
    korvanel::TextExtent MeasureText(const std::string& text) override
    {
        for (const auto& [seen, size] : m_known)
            if (seen == text) return size;
        if (!m_text) m_text.emplace(m_font);
        m_known.emplace_back(text, m_text->Measure(text));
        return m_known.back().second;
    }
    void Line(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Rectangle(int, int, int, int) override {}

private:
    const wxFont& m_font;
    Known& m_known;
    std::optional<korvanel::WxTextRasterizer> m_text;  // made only for a text not seen
};

}  // namespace

void CKorvanelView::OnDraw(wxDC* dc)
{
    korvanel::WxPaintDC device(*dc);
    DrawSong(device);
}

bool CKorvanelView::DrawSong(korvanel::PaintDC& device)
{
    // The values this paint reaches are those SizePicture kept: they are dropped here.
    korvanel::SongPaintState state = PaintState();
    return PaintShown(device, state);
}

korvanel::SongPaintState CKorvanelView::PaintState() const
{
    return korvanel::SongPaintState{m_nLine, m_nLineHeight, m_lTime, m_nMaxX, m_nMaxY, 0};
}

bool CKorvanelView::PaintShown(korvanel::PaintDC& device, korvanel::SongPaintState& state)
{
    if (LiveRecording()) return DrawLiveRecording(device, state);
    CKorvanelDoc* doc = GetDocument();
    const std::string path = doc->PathName();
    if (path.empty()) return false;  // a new, unnamed song shows nothing at all
    wxBusyCursor wait;
    PaintPicture(device, *doc, path, state);
    return true;
}

void CKorvanelView::PaintPicture(korvanel::PaintDC& device, const CSong& song, const std::string& path,
                                 korvanel::SongPaintState& state)
{
    korvanel::SongPaintInput in;
    in.song = &song;
    in.path = path;
    in.fileSize = m_lFileSize;
    in.zoomX = m_nZoomX;
    in.zoomY = m_nZoomY;
    in.clip = m_paintClip;
    in.index = &m_paintIndex;
    korvanel::PaintSong(device, in, state);
}

void CKorvanelView::SizePicture()
{
    if (!m_canvas) return;
    // A paint of nothing at all: the painter takes the extents from every event whatever
    // the clip, and the index makes it visit none.
    const std::optional<korvanel::PaintRect> clip = std::exchange(m_paintClip, korvanel::PaintRect{});
    // Measured afresh; the sizes kept serve the take's growth until the next sizing.
    m_headerTextSizes.clear();
    const wxFont font = m_canvas->GetFont();
    MeasuringDC device(font, m_headerTextSizes);
    korvanel::SongPaintState state = PaintState();
    const bool shown = PaintShown(device, state);
    m_paintClip = clip;
    if (shown)
        KeepSizes(state);
    else
        SetScrollSizes();  // nothing shown: the extent stays as it was
}

void CKorvanelView::KeepSizes(const korvanel::SongPaintState& state)
{
    m_nLine = state.nLine;
    m_nLineHeight = state.nLineHeight;
    m_lTime = state.lTime;
    m_nMaxX = state.nMaxX;
    m_nMaxY = state.nMaxY;
    const CSize extent = korvanel::ExtentFromMaxima(m_nMaxX, m_nMaxY);
    GetDocument()->SetDocSize(extent.cx, extent.cy);
    SetScrollSizes();
}

void CKorvanelView::SizeLiveGrowth()
{
    if (!m_canvas || !LiveRecording()) return;
    const CSong& take = m_record->Take().Song();
    if (take.m_arrTracks.empty() || take.m_arrTracks.front()->m_arrEvents.empty()) return;
    // A paint of the whole take would reach the maxima kept, raised by the mark of its
    // last event at its time: m_lTime (the take's time when it was sized last, one event
    // ago) and the event's delta. The painter measures that mark on a song of the one
    // event; measuring the whole take again would cost its length at every event.
    const CMIDIEvent& last = take.m_arrTracks.front()->m_arrEvents.back();
    const int64_t time = int64_t(m_lTime) + last.m_lDelta;
    if (time < 0 || time > INT32_MAX) {
        SizePicture();
        return;
    }
    CSong one;
    one.m_wFormat = take.m_wFormat;
    one.m_wTrackCount = take.m_wTrackCount;
    one.m_wDivision = take.m_wDivision;
    auto track = std::make_unique<CMIDITrack>();
    track->m_arrEvents.push_back(last);
    track->m_arrEvents.back().m_lDelta = int32_t(time);
    one.m_arrTracks.push_back(std::move(track));
    korvanel::SongPaintInput in;
    in.song = &one;
    in.path = m_strLivePath;
    in.fileSize = m_lFileSize;
    in.zoomX = m_nZoomX;
    in.zoomY = m_nZoomY;
    in.clip = korvanel::PaintRect{};
    const wxFont font = m_canvas->GetFont();
    MeasuringDC device(font, m_headerTextSizes);
    korvanel::SongPaintState state = PaintState();
    korvanel::PaintSong(device, in, state);
    state.nMaxX = std::max(state.nMaxX, m_nMaxX);  // each paint starts maxX at the first line
    KeepSizes(state);
}

void CKorvanelView::SetScrollSizes()
{
    if (!m_canvas) return;
    const CSize total = GetDocument()->GetDocSize();
    const int width = total.cx > 0 ? total.cx : 0;
    const int height = total.cy > 0 ? total.cy : 0;
    // A page is a tenth of the total, a line a tenth of a page.
    const int lineX = width / 100 > 0 ? width / 100 : 1;
    const int lineY = height / 100 > 0 ? height / 100 : 1;
    int rateX = 0, rateY = 0;
    m_canvas->GetScrollPixelsPerUnit(&rateX, &rateY);
    if (m_canvas->GetVirtualSize() == wxSize(width, height) && rateX == lineX && rateY == lineY) return;
    m_canvas->SetScrollRate(lineX, lineY);
    m_canvas->SetVirtualSize(width, height);
}
