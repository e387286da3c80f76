// SPDX-License-Identifier: GPL-3.0-or-later
// Recording from MIDI input: the record command with its three states (the one record
// state of the view), what the window shows of a take, and the hand-over of each
// received message to the take's session (view/record_session.h), which owns the take
// and its devices; the document empties, takes and names the song.
//
// Threads: everything here runs on the UI thread. The input device calls quilmo's
// MidiInCall on the MIDI back end's thread, which only posts EVT_MIDIINDATA with a
// block to this view; the view frees every block on every path.
// Errors: the fixed message boxes; a lost input and messages lost during the take
// through ShowError (the session reports the rest).
#include <array>
#include <memory>
#include <string>

#include <wx/msgdlg.h>

#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "metronome/rhythm_song.h"
#include "metronome/rhythm_text.h"
#include "view/KorvanelView.h"
#include "ui/menu_commands.h"
#include "record/recorder.h"
#include "view/record_session.h"
#include "view/view_record_devices.h"

namespace {

constexpr std::array<const char*, 3> kRecStateText = {"録音準備", "録音開始", ""};

wxString U8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

wxFrame* FrameOf(const CKorvanelView& view)
{
    if (auto* frame = wxDynamicCast(view.GetFrame(), wxFrame)) return frame;
    return wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFrame);
}

// Item 32782 sits on the menu bar itself; its text changes in place under the same id.
void SetRecordItemText(wxFrame* frame, const char* text)
{
    if (!frame) return;
    korvanel::SetMenuCommandText(frame, ID_RECORD, U8(text));
    if (wxMenuBar* bar = frame->GetMenuBar()) bar->Refresh();
}

void SetFrameTitle(wxFrame* frame, const std::string& title)
{
    if (frame) frame->SetTitle(U8(title));
}

std::string FormatFrameTitle(const wxString& docTitle, int state)
{
    return docTitle.utf8_string() + " - Korvanel " + kRecStateText[size_t(state)];
}

// The click's values from the rhythm machine's texts, converted as its Start does.
korvanel::RhythmParams ClickParams(const CKorvanelView& view)
{
    korvanel::RhythmParams params;
    params.tempo = korvanel::CStringToInt(view.m_strTempo);
    params.ch1 = korvanel::CStringToInt(view.m_strCh1);
    params.pitch1 = korvanel::CStringToInt(view.m_strPitch1);
    params.ch2 = korvanel::CStringToInt(view.m_strCh2);
    params.pitch2 = korvanel::CStringToInt(view.m_strPitch2);
    params.beatsPerBar = korvanel::BeatsPerBarFromEntry(view.m_strRhythm);
    return params;
}

}  // namespace

void CKorvanelView::OnRecord()
{
    wxFrame* frame = FrameOf(*this);
    CKorvanelDoc* doc = GetDocument();
    if (m_nRecState == kRecIdle) {
        // Recording empties the song: one not yet saved (an earlier recording) is offered
        // for saving first, as File New does; Cancel leaves everything as it was.
        if (!doc->OnSaveModified()) return;
        SetRecordItemText(frame, "録音停止(&S)");
        m_nRecState = kRecRecording;
        doc->BeginTake();
        // The emptied song's clock: the time pane and the start point no longer show
        // the song that was there (the start box waits for its OK before the take).
        SetSongTime(korvanel::MakeSongTime(*doc));
        m_startTick = 0;
        ResetPractice();
        m_marks = Marks();
        UpdateTimePane();
        if (wxWindow* canvas = Canvas()) {
            canvas->Refresh(true);
            canvas->Update();
        }
    } else if (m_nRecState == kRecRecording) {
        SetRecordItemText(frame, "録音(&R)");
        if (!m_record->HasTake()) {
            // A start that found no input device made no track: nothing to stop. The
            // song emptied at the start is an untitled one, and the title says so.
            m_nRecState = kRecIdle;
            doc->EndEmptyTake();
            if (frame && doc->GetDocumentManager()) frame->SetTitle(doc->GetDocumentManager()->MakeFrameTitle(doc));
            UpdateMenuState();
            return;
        }
        m_nRecState = kRecStopped;
    }
    // The song shown before the take, whose name the document keeps until the stop.
    SetFrameTitle(frame, FormatFrameTitle(doc->GetUserReadableName(), m_nRecState));
    UpdateMenuState();  // no play while recording

    if (m_nRecState == kRecRecording) {
        const char* text =
            "録音を開始します.\r\n"
            "録音したら一旦保存して再度読み込まないと\r\n"
            "再生できません(これは仕様と称する虫です).\r\n"
            "録音は外部キーボードから行います.\r\n"
            "キーボードダイアログからは録音できません.";
        wxMessageBox(U8(text), U8("録音開始"), wxOK, Canvas());
        StartRecording();
        // The song being recorded is shown from now on, as it grows.
        SizePicture();
        if (wxWindow* canvas = Canvas()) canvas->Refresh(true);
        UpdateTimePane();
    } else if (m_nRecState == kRecStopped) {
        StopRecording();
        SizePicture();  // the take is the document's song now
        if (wxWindow* canvas = Canvas()) {
            canvas->Refresh(true);
            canvas->Update();
        }
        m_nRecState = kRecIdle;
        // The title names the recorded song from now on, as for any other song.
        if (frame && doc->GetDocumentManager()) frame->SetTitle(doc->GetDocumentManager()->MakeFrameTitle(doc));
        // The song has a path now, so play (from memory) and detail information become
        // available at once.
        UpdateMenuState();
        // Its clock and length, and a start point at its beginning.
        SetSongTime(korvanel::MakeSongTime(*doc));
        m_startTick = 0;
        ResetPractice();
        m_marks = Marks();
        UpdateTimePane();
        // The take is in the song; what it could not hold is said now.
        if (const uint64_t dropped = m_record->DroppedInput(); dropped > 0)
            ShowError(std::to_string(dropped) + " 個のメッセージが失われました (システムが混み合っていました)。");
    }
}

void CKorvanelView::StartRecording()
{
    std::optional<korvanel::RhythmParams> click;
    if (m_bClickRecord) click = ClickParams(*this);
    if (m_record->Start(*GetDocument(), Devices().Input(), m_bThrough, click)) StartLivePath();
}

int CKorvanelView::OnMidiInData(MidiInDataEvent& event)
{
    const std::unique_ptr<MidiInBlock> block = event.TakeBlock();  // freed on every path
    if (event.GetId() == WM_MIDIINLOST) {
        OnInputLost();
        return 0;
    }
    const std::optional<korvanel::Recorder::Stored> stored = m_record->Receive(block.get(), m_bThrough);
    if (!stored) return 0;
    SetFrameTitle(FrameOf(*this), korvanel::RecordingTitle(block->dwTime, block->dwMsg));
    if (stored->stored) {
        ShowLiveEvent();
    } else {
        SizePicture();
        if (wxWindow* canvas = Canvas()) canvas->Refresh();  // a count-in note taken out: its note on's mark goes
    }
    return 0;
}

void CKorvanelView::OnInputLost()
{
    // The input device went away during the take (its port, or the MIDI server): the
    // recording stops as with the record command, the take stays in the document, and
    // the user is told why.
    if (m_nRecState != kRecRecording || !m_record->InputOpen()) return;
    const std::string why = m_record->WhyInputLost();
    OnRecord();
    ShowError("録音を止めました: " + why + " ここまでの録音は残っています。");
}

void CKorvanelView::StopRecording()
{
    std::unique_ptr<CMIDITrack> take = m_record->Stop();
    if (take) GetDocument()->TakeRecording(std::move(take));
}

void CKorvanelView::CloseRecording()
{
    m_record->Abandon();
    m_nRecState = kRecIdle;
}

void CKorvanelView::SetRecordDevices(const RecordDeviceCalls& devices)
{
    m_record->SetDevices(devices);
}

const RecordDeviceCalls& CKorvanelView::RecordDevices() const
{
    return m_record->Devices();
}

void CKorvanelView::ShareTakeWith(CKorvanelDoc& doc)
{
    doc.SetTakeHooks({[this] { return LiveRecording(); }, [this](bool keep) { EndTake(keep); }});
}

void CKorvanelView::EndTake(bool keep)
{
    if (m_nRecState != kRecRecording) return;
    if (keep || !m_record->HasTake()) {
        OnRecord();  // the record command's stop
        return;
    }
    // Nothing of a dropped take is left: no song, no name, no recent-file entry. With
    // no track, the record command only returns to ready, the emptied song untitled.
    m_record->Drop();
    OnRecord();
    UpdateTimePane();
    if (wxWindow* canvas = Canvas()) canvas->Refresh(true);
}
