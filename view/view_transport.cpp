// SPDX-License-Identifier: GPL-3.0-or-later
// Where the song is: the playback cursor, pause and resume, the start point of the next
// play, and the time pane of the status bar. UI thread only: the cursor follows
// quilmo's position of the file playing, read by a timer about 33 times a second, and
// each move repaints only the strip the line leaves and the strip it enters.
//
// Error policy: the position calls fail only when no file plays; the cursor then
// simply stays where it is until the end notification takes it away.
#include <algorithm>
#include <vector>

#include <wx/frame.h>

#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "interfaces/quilmo.h"
#include "view/KorvanelView.h"
#include "view/record_session.h"
#include "view/song_canvas.h"

namespace {

constexpr int kCursorIntervalMs = 30;

wxFrame* FrameOf(const CKorvanelView& view)
{
    return wxDynamicCast(view.GetFrame(), wxFrame);
}

void SetTimePane(const CKorvanelView& view, const std::string& text)
{
    wxFrame* frame = FrameOf(view);
    wxStatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
    if (!bar || bar->GetFieldsCount() <= kTimePane) return;
    const wxString value = wxString::FromUTF8(text);
    const wxString shown = bar->GetStatusText(kTimePane);
    if (shown == value) return;
    // A song of 1000 minutes or more takes a wider pane; the next shorter one gives the
    // width back. Measured only when the text's length changes (digits are as wide as
    // each other), not at each step of the cursor.
    const int width = shown.length() == value.length() ? bar->GetStatusWidth(kTimePane)
                                                       : std::max(bar->GetTextExtent(kTimePaneWidest).GetWidth(),
                                                                  bar->GetTextExtent(value).GetWidth()) +
                                                             kTimePanePadding;
    if (bar->GetStatusWidth(kTimePane) != width) {
        std::vector<int> widths(size_t(bar->GetFieldsCount()));
        for (size_t i = 0; i < widths.size(); ++i) widths[i] = bar->GetStatusWidth(int(i));
        widths[kTimePane] = width;
        bar->SetStatusWidths(int(widths.size()), widths.data());
    }
    bar->SetStatusText(value, kTimePane);
}

}  // namespace

korvanel::LaneSpan CKorvanelView::Lanes() const
{
    if (LiveRecording())
        return {m_nLineHeight * 5,
                std::min(m_nLineHeight * 5 + int(m_nZoomY) * korvanel::kLaneHeight, korvanel::kPaintMaxY)};
    return korvanel::LanesOf(*GetDocument(), m_nLineHeight, m_nZoomY);
}

int CKorvanelView::SongTickX(uint64_t tick) const
{
    // Format 2 counts its tracks' ticks on, one after another: the x is that of the
    // track playing.
    const auto& starts = m_songTime.trackStart;
    auto it = std::upper_bound(starts.begin(), starts.end(), tick);
    const uint64_t within = it == starts.begin() ? tick : tick - *std::prev(it);
    return korvanel::TickX(within, GetDocument()->m_wDivision, m_nZoomX);
}

korvanel::PlayMarks CKorvanelView::Marks() const
{
    korvanel::PlayMarks marks{m_cursorTick ? SongTickX(*m_cursorTick) : -1, m_startTick ? SongTickX(m_startTick) : -1};
    if (m_endTick) marks.endX = SongTickX(*m_endTick);
    if (m_bLoop && m_endTick && *m_endTick > m_startTick) marks.loopFromX = std::max(0, SongTickX(m_startTick));
    return marks;
}

uint32_t CKorvanelView::StartMs() const
{
    return uint32_t(std::min<int64_t>(m_songTime.map.TimeUs(m_startTick) / 1000, UINT32_MAX));
}

void CKorvanelView::UpdateTimePane()
{
    if (m_bPlaying) return;  // the cursor's timer shows the time playing
    // While recording: the time of the latest event, in the take's own time scale.
    if (LiveRecording())
        SetTimePane(*this, korvanel::FormatSongClock(m_record->Take().PrevTimeUs()));
    else
        SetTimePane(*this,
                    GetDocument()->PathName().empty() ? std::string() : korvanel::FormatSongClock(m_songTime.endUs));
}

void CKorvanelView::MoveMark(int& markX, int x)
{
    if (markX == x) return;
    auto* canvas = static_cast<CSongCanvas*>(m_canvas);
    const korvanel::LaneSpan lanes = Lanes();
    const int old = markX;
    markX = x;
    FollowRuler();
    if (!canvas) return;
    if (old >= 0) canvas->RefreshMarkStrip(korvanel::MarkStrip(old, lanes));
    if (x >= 0) canvas->RefreshMarkStrip(korvanel::MarkStrip(x, lanes));
}

void CKorvanelView::FollowX(int x)
{
    if (!m_canvas || x < 0) return;
    int unitX = 0, unitY = 0, startX = 0, startY = 0, width = 0, height = 0;
    m_canvas->GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitX <= 0) return;
    m_canvas->GetViewStart(&startX, &startY);
    m_canvas->GetClientSize(&width, &height);
    const int left = startX * unitX;
    if (x >= left && x < left + width - width / 20) return;
    // The line comes back in sight a tenth of the window from its left edge.
    m_canvas->Scroll(std::max(0, x - width / 10) / unitX, -1);
}

void CKorvanelView::StartCursor()
{
    m_bPaused = false;
    if (!m_cursorTimer) {
        m_cursorTimer = std::make_unique<wxTimer>(this);
        Bind(
            wxEVT_TIMER, [this](wxTimerEvent&) { OnCursorTimer(); }, m_cursorTimer->GetId());
    }
    m_cursorTimer->Start(kCursorIntervalMs);
    OnCursorTimer();
}

void CKorvanelView::StopCursor()
{
    if (m_cursorTimer) m_cursorTimer->Stop();
    m_bPaused = false;
    m_cursorTick.reset();
    MoveMark(m_marks.cursorX, -1);
    UpdateTimePane();
}

void CKorvanelView::OnCursorTimer()
{
    if (!m_bPlaying) return;
    MCIFilePosition position;
    if (MCIGetMIDIFilePosition(&position) != 0) return;
    ShowPosition(position.ms, position.lengthMs, position.tick);
}

void CKorvanelView::ShowPosition(uint32_t ms, uint32_t lengthMs, uint64_t tick)
{
    SetTimePane(*this, korvanel::FormatSongClock(int64_t{ms} * 1000) + " / " +
                           korvanel::FormatSongClock(int64_t{lengthMs} * 1000));
    m_cursorTick = tick;
    const int x = SongTickX(tick);
    if (x == m_marks.cursorX) return;
    MoveMark(m_marks.cursorX, x);
    FollowX(x);
}

void CKorvanelView::OnPause()
{
    if (!m_bPlaying) return;
    if (m_bPaused ? MCIResumeMIDIFile() == 0 : MCIPauseMIDIFile() == 0) m_bPaused = !m_bPaused;
    OnCursorTimer();
}

void CKorvanelView::OnUpdatePause(wxUpdateUIEvent& event)
{
    event.Enable(m_bPlaying);
}

void CKorvanelView::ResetStartPoint()
{
    const korvanel::PlayMarks before = Marks();
    m_startTick = 0;
    MoveMark(m_marks.startX, -1);
    RefreshLoopMarks(before);
    PushPractice();
}

void CKorvanelView::OnStartHome()
{
    ResetStartPoint();
    if (m_bPlaying) {
        MCISeekMIDIFile(0);
        OnCursorTimer();
    }
}

void CKorvanelView::OnCanvasClick(int x, int y, bool shift)
{
    CKorvanelDoc* doc = GetDocument();
    if (doc->PathName().empty() || LiveRecording()) return;
    const korvanel::LaneSpan lanes = Lanes();
    if (const int heading = korvanel::HeadingAt(y, doc->m_arrTracks.size(), m_nLineHeight, m_nZoomY, lanes);
        heading >= 0) {
        ToggleTrack(size_t(heading), shift);
        return;
    }
    if (doc->m_wDivision == 0) return;
    if (y < lanes.top || y >= lanes.bottom || x < 0 || x >= korvanel::kPaintMaxX) return;
    // The lane under the click: its track's start in the song's clock (format 2).
    const int lane = int(m_nZoomY) * korvanel::kLaneHeight;
    const size_t tracks = doc->m_arrTracks.size();
    size_t track = 0;
    while (track + 1 < tracks && y >= lanes.top + int(track + 1) * (m_nLineHeight + lane)) ++track;
    const uint64_t offset = track < m_songTime.trackStart.size() ? m_songTime.trackStart[track] : 0;
    const uint64_t tick = std::min(offset + korvanel::TickOfX(x, doc->m_wDivision, m_nZoomX), m_songTime.endTick);
    if (shift) {
        SetEndPoint(tick);
        return;
    }
    const korvanel::PlayMarks before = Marks();
    m_startTick = tick;
    MoveMark(m_marks.startX, Marks().startX);
    RefreshLoopMarks(before);
    PushPractice();
    if (m_bPlaying) {
        MCISeekMIDIFileTick(uint32_t(std::min<uint64_t>(m_startTick, UINT32_MAX)));
        OnCursorTimer();
    }
}
