// SPDX-License-Identifier: GPL-3.0-or-later
// The time ruler above the canvas: its window in the frame, its menu item and stored
// setting, and a click on it, which sets the start point of the next play. UI thread only.
//
// Error policy: a setting that cannot be stored is told by the profile itself; nothing
// here fails.
#include <algorithm>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "document/KorvanelDoc.h"
#include "interfaces/quilmo.h"
#include "platform/profile.h"
#include "view/KorvanelView.h"
#include "view/ruler_strip.h"

namespace {
constexpr const char* kSection = "Korvanel";
constexpr const char* kRulerKey = "Ruler";  // 1 shown; written only when the item is chosen
}  // namespace

void CKorvanelView::CreateRuler(wxFrame* frame)
{
    m_bRuler = korvanel::ProfileReadInt(kSection, kRulerKey, 0) != 0;
    m_ruler = new CRulerStrip(frame, this);
    m_ruler->Show(m_bRuler);
    // The strip above the canvas; hidden, the canvas has the whole client area as before.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_ruler, 0, wxEXPAND);
    sizer->Add(m_canvas, 1, wxEXPAND);
    frame->SetSizer(sizer);
}

void CKorvanelView::DestroyRuler()
{
    if (!m_ruler) return;
    m_ruler->DetachView();
    m_ruler->Destroy();
    m_ruler = nullptr;
}

void CKorvanelView::OnRuler()
{
    m_bRuler = !m_bRuler;
    korvanel::ProfileWriteInt(kSection, kRulerKey, m_bRuler ? 1 : 0);
    korvanel::ProfileFlush();
    if (!m_ruler) return;
    m_ruler->Show(m_bRuler);
    if (wxWindow* frame = m_ruler->GetParent()) frame->Layout();
    m_ruler->Renew();
}

void CKorvanelView::OnUpdateRuler(wxUpdateUIEvent& event)
{
    event.Check(m_bRuler);
}

const korvanel::RulerTimes* CKorvanelView::RulerTimesNow()
{
    if (!m_canvas || LiveRecording() || GetDocument()->PathName().empty()) return nullptr;
    if (!m_rulerTimes) m_rulerTimes = korvanel::MakeRulerTimes(*GetDocument(), m_songTime);
    return &*m_rulerTimes;
}

void CKorvanelView::FollowRuler(bool fromPaint)
{
    if (!m_ruler || !m_bRuler) return;
    if (fromPaint)
        m_ruler->FollowLater();
    else
        m_ruler->Renew();
}

// As a click on a lane, at the x clicked; the ruler's time axis is the first track's
// (format 2 starts its first pattern at the song's start).
void CKorvanelView::OnRulerClick(int x)
{
    CKorvanelDoc* doc = GetDocument();
    if (doc->PathName().empty() || LiveRecording() || doc->m_wDivision == 0) return;
    if (x < 0 || x >= korvanel::kPaintMaxX) return;
    m_startTick = std::min(korvanel::TickOfX(x, doc->m_wDivision, m_nZoomX), m_songTime.endTick);
    MoveMark(m_marks.startX, Marks().startX);
    if (m_bPlaying) {
        MCISeekMIDIFileTick(uint32_t(std::min<uint64_t>(m_startTick, UINT32_MAX)));
        OnCursorTimer();
    }
}
