// SPDX-License-Identifier: GPL-3.0-or-later
// Practice playback from the window: the loop between the start point and the end
// point (shift+click on a lane), the playback tempo, mute (a click on a track's
// heading row) and solo (shift+click there), and panic. UI thread only; quilmo holds
// the settings for the song playing and the next play. None of it is kept in the song
// or the settings file, and with none of it in use nothing is drawn differently.
#include <algorithm>
#include <iterator>

#include <wx/frame.h>

#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "view/KorvanelView.h"
#include "view/song_canvas.h"

void CKorvanelView::PushPractice()
{
    MCIPractice practice;
    if (m_bLoop && m_endTick && *m_endTick > m_startTick) {
        practice.loopStart = uint32_t(std::min<uint64_t>(m_startTick, UINT32_MAX));
        practice.loopEnd = uint32_t(std::min<uint64_t>(*m_endTick, UINT32_MAX));
    }
    practice.tempoPercent = m_tempoPercent;
    practice.muted = m_muted;
    practice.soloed = m_soloed;
    // Only a tempo out of range is refused, and the menu offers none.
    MCISetMIDIPractice(practice);
}

void CKorvanelView::ResetPractice()
{
    m_endTick.reset();
    m_bLoop = false;
    m_muted.clear();
    m_soloed.clear();
    PushPractice();
}

void CKorvanelView::RefreshLoopMarks(const korvanel::PlayMarks& before)
{
    auto* canvas = static_cast<CSongCanvas*>(m_canvas);
    if (!canvas) return;
    const korvanel::PlayMarks after = Marks();
    const korvanel::LaneSpan lanes = Lanes();
    if (before.endX != after.endX) {
        if (before.endX >= 0) canvas->RefreshMarkStrip(korvanel::EndStrip(before.endX, lanes));
        if (after.endX >= 0) canvas->RefreshMarkStrip(korvanel::EndStrip(after.endX, lanes));
    }
    const korvanel::PaintRect was = korvanel::LoopBar(before, lanes), now = korvanel::LoopBar(after, lanes);
    if (was.left != now.left || was.right != now.right) {
        if (was.right > was.left) canvas->RefreshMarkStrip(was);
        if (now.right > now.left) canvas->RefreshMarkStrip(now);
    }
}

void CKorvanelView::SetEndPoint(uint64_t tick)
{
    const korvanel::PlayMarks before = Marks();
    m_endTick = tick;
    RefreshLoopMarks(before);
    PushPractice();
}

void CKorvanelView::OnLoop()
{
    const korvanel::PlayMarks before = Marks();
    m_bLoop = !m_bLoop;
    RefreshLoopMarks(before);
    PushPractice();
    // Without an end point after the start point it waits for one; the status bar says how.
    if (auto* frame = wxDynamicCast(GetFrame(), wxFrame);
        frame && frame->GetStatusBar() && m_bLoop && !(m_endTick && *m_endTick > m_startTick))
        frame->SetStatusText(wxString::FromUTF8("ループの終了位置を、開始位置より後ろで Shift+クリックしてください"),
                             0);
}

void CKorvanelView::OnUpdateLoop(wxUpdateUIEvent& event)
{
    event.Check(m_bLoop);
}

void CKorvanelView::OnTempo(unsigned percent)
{
    m_tempoPercent = percent;
    PushPractice();
}

void CKorvanelView::OnTempoStep(int step)
{
    const auto* begin = std::begin(kPracticeTempos);
    const auto* end = std::end(kPracticeTempos);
    const auto* at = std::find(begin, end, m_tempoPercent);
    if (at == end) at = std::find(begin, end, 100u);
    const long index = std::clamp<long>(long(at - begin) + step, 0, long(std::size(kPracticeTempos)) - 1);
    OnTempo(kPracticeTempos[index]);
}

void CKorvanelView::OnUpdateTempo(wxUpdateUIEvent& event)
{
    const int index = event.GetId() - ID_TEMPO_FIRST;
    if (index >= 0 && size_t(index) < std::size(kPracticeTempos)) event.Check(kPracticeTempos[index] == m_tempoPercent);
}

void CKorvanelView::OnPanic()
{
    // The song playing stops first: its notes would sound again at once.
    if (m_bPlaying) OnPlay();
    if (MIDIOutPanic() != 0) ShowError(std::string("パニックを送れませんでした: ") + QuilmoLastError());
}

void CKorvanelView::ToggleTrack(size_t track, bool solo)
{
    std::vector<bool>& flags = solo ? m_soloed : m_muted;
    if (flags.size() <= track) flags.resize(track + 1);
    flags[track] = !flags[track];
    // No marks left: the lists go, so that nothing differs from a song never marked.
    if (std::find(flags.begin(), flags.end(), true) == flags.end()) flags.clear();
    PushPractice();
    if (auto* canvas = static_cast<CSongCanvas*>(m_canvas))
        canvas->RefreshMarkStrip(korvanel::HeadingRow(track, m_nLineHeight, m_nZoomY, Lanes()));
}

std::vector<korvanel::TrackMark> CKorvanelView::TrackMarks() const
{
    std::vector<korvanel::TrackMark> marks;
    if (LiveRecording()) return marks;
    const CKorvanelDoc* doc = GetDocument();
    for (size_t t = 0; t < doc->m_arrTracks.size(); ++t)
        if (TrackMuted(t) || TrackSoloed(t))
            marks.push_back({t, doc->m_arrTracks[t]->m_lLength, TrackMuted(t), TrackSoloed(t)});
    return marks;
}
