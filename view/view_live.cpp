// SPDX-License-Identifier: GPL-3.0-or-later
// The recording as it grows: while recording, the song so far is drawn as it will be
// drawn after the stop (the path it will get, its one track with every event received),
// each arriving event raises the picture's size by its own mark and repaints only the
// strip it lands in, and the view scrolls to keep the latest in sight. UI thread only, like the recording itself.
#include <algorithm>
#include <utility>

#include <wx/filename.h>
#include <wx/utils.h>

#include "document/KorvanelDoc.h"
#include "view/KorvanelView.h"

bool CKorvanelView::DrawLiveRecording(korvanel::PaintDC& device, korvanel::SongPaintState& state)
{
    CKorvanelDoc* doc = GetDocument();
    // The track stays the recorder's: it is lent to a song of the recorded header for
    // the paint and taken back at once.
    CSong live;
    live.m_wFormat = doc->m_wFormat;
    live.m_wTrackCount = doc->m_wTrackCount;
    live.m_wDivision = doc->m_wDivision;
    live.m_arrTracks.push_back(std::move(m_pRecTrack));
    PaintPicture(device, live, m_strLivePath, state);
    m_pRecTrack = std::move(live.m_arrTracks.back());
    return true;
}

void CKorvanelView::ShowLiveEvent()
{
    if (!LiveRecording() || !m_canvas) return;
    CKorvanelDoc* doc = GetDocument();
    // The picture grows with the song: its size follows before the view scrolls.
    SizeLiveGrowth();
    // Every recorded delta is the gap between time stamps, so the track's time is the
    // last time stamp.
    const int x = korvanel::TickX(m_dwPrevTime, doc->m_wDivision, m_nZoomX);
    if (x < 0) return;
    const korvanel::LaneSpan lanes = Lanes();
    const int top = std::max(0, lanes.top - int(m_nZoomY) * 70);  // the highest notes reach above the lane
    int dx = 0, dy = 0;
    m_canvas->CalcScrolledPosition(x, top, &dx, &dy);
    m_canvas->RefreshRect(wxRect(dx, dy, 6, lanes.bottom - top), false);
    FollowX(x);
    UpdateTimePane();
}

void CKorvanelView::StartLivePath()
{
    wxFileName path("recorded.mid");
    path.MakeAbsolute();
    m_strLivePath = path.GetFullPath().utf8_string();
    // サイズ= as it will read after the stop, not that of the song shown before.
    m_lFileSize = FileSizeOf(m_strLivePath);
}
