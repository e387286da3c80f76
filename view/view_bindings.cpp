// SPDX-License-Identifier: GPL-3.0-or-later
// The view's message map: every command and notification bound to its handler.
#include <iterator>

#include <wx/event.h>

#include "resource/ids.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "view/KorvanelView.h"

// Connects menu ids, menu state updates, MIDI input and the playback notification to the view's
// methods. Plain commands go through one small helper, while those that need an argument get a
// lambda of their own. Items with a state to show also bind a wxEVT_UPDATE_UI handler under the
// same id.
void CKorvanelView::BindHandlers()
{
    auto command = [this](int id, void (CKorvanelView::*handler)()) {
        // handler is captured by value because the lambda is called long after this function has
        // returned.
        Bind(
            wxEVT_MENU, [this, handler](wxCommandEvent&) { (this->*handler)(); }, id);
    };
    command(ID_KEYBOARD, &CKorvanelView::OnKeyboard);
    Bind(wxEVT_UPDATE_UI, &CKorvanelView::OnUpdateKeyboard, this, ID_KEYBOARD);
    command(ID_RHYTHM, &CKorvanelView::OnRhythm);
    command(ID_MIDI_SET, &CKorvanelView::OnMidiSet);
    command(ID_PLAY, &CKorvanelView::OnPlay);
    command(ID_DETAIL_INFO, &CKorvanelView::OnDetailInfo);
    command(ID_RECORD, &CKorvanelView::OnRecord);
    command(ID_ZOOM_OUT_X, &CKorvanelView::OnZoomOutX);
    command(ID_ZOOM_IN_X, &CKorvanelView::OnZoomInX);
    command(ID_ZOOM_OUT_Y, &CKorvanelView::OnZoomOutY);
    command(ID_ZOOM_IN_Y, &CKorvanelView::OnZoomInY);
    command(ID_PAUSE, &CKorvanelView::OnPause);
    Bind(wxEVT_UPDATE_UI, &CKorvanelView::OnUpdatePause, this, ID_PAUSE);
    command(ID_START_HOME, &CKorvanelView::OnStartHome);
    command(ID_CLICK_RECORD, &CKorvanelView::OnClickRecord);
    Bind(wxEVT_UPDATE_UI, &CKorvanelView::OnUpdateClickRecord, this, ID_CLICK_RECORD);
    command(ID_RULER, &CKorvanelView::OnRuler);
    Bind(wxEVT_UPDATE_UI, &CKorvanelView::OnUpdateRuler, this, ID_RULER);
    command(ID_LOOP, &CKorvanelView::OnLoop);
    Bind(wxEVT_UPDATE_UI, &CKorvanelView::OnUpdateLoop, this, ID_LOOP);
    // The ids run on from ID_TEMPO_FIRST in the order of kPracticeTempos, so the id range must
    // have room for each entry. All entries share OnUpdateTempo.
    for (size_t i = 0; i < std::size(kPracticeTempos); ++i) {
        const unsigned percent = kPracticeTempos[i];
        Bind(
            wxEVT_MENU, [this, percent](wxCommandEvent&) { OnTempo(percent); }, ID_TEMPO_FIRST + int(i));
        Bind(wxEVT_UPDATE_UI, &CKorvanelView::OnUpdateTempo, this, ID_TEMPO_FIRST + int(i));
    }
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnTempoStep(+1); }, ID_TEMPO_FASTER);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnTempoStep(-1); }, ID_TEMPO_SLOWER);
    command(ID_PANIC, &CKorvanelView::OnPanic);
    Bind(EVT_MIDIINDATA, [this](MidiInDataEvent& event) { OnMidiInData(event); });
    // OnMciNotify runs first, so the play flag, cursor and menu text are back to stopped before an
    // error is shown. The event's int holds the result and its string the reason.
    Bind(EVT_MCINOTIFY, [this](wxThreadEvent& event) {
        OnMciNotify();
        // Playback stopped because the output went away (its port, or the MIDI server).
        if (event.GetInt() == MCI_NOTIFY_FAILURE) ShowError("演奏を止めました: " + event.GetString().utf8_string());
    });
}
