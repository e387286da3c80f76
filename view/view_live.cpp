// SPDX-License-Identifier: GPL-3.0-or-later
// The recording as it grows: while recording, the song so far is drawn as it will be
// drawn after the stop (the path it will get, its one track with every event received),
// each arriving event raises the picture's size by its own mark and repaints only the
// strip it lands in, and the view scrolls to keep the latest in sight. UI thread only, like the recording itself.
#include <algorithm>

#include <wx/utils.h>

#include "document/KorvanelDoc.h"
#include "view/KorvanelView.h"
#include "view/record_session.h"

bool CKorvanelView::LiveRecording() const
{
    return m_nRecState == kRecRecording && m_record->HasTake();
}

bool CKorvanelView::DrawLiveRecording(korvanel::PaintDC& device, korvanel::SongPaintState& state)
{
    // The take's own song: the header of its kind and its one track so far.
    PaintPicture(device, m_record->Take().Song(), m_strLivePath, state);
    return true;
}

void CKorvanelView::ShowLiveEvent()
{
    if (!LiveRecording() || !m_canvas) return;
    // The picture grows with the song: its size follows before the view scrolls.
    SizeLiveGrowth();
    // Every recorded delta is the gap between time stamps, so the track's time is the
    // last time stamp.
    const korvanel::Recorder& take = m_record->Take();
    const int x = korvanel::TickX(take.PrevTime(), take.Song().m_wDivision, m_nZoomX);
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
    m_strLivePath = CKorvanelDoc::TakePath().utf8_string();
    // サイズ= as it will read after the stop, not that of the song shown before.
    m_lFileSize = FileSizeOf(m_strLivePath);
}
