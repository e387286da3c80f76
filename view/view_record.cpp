// SPDX-License-Identifier: GPL-3.0-or-later
// Recording from MIDI input: the record command with its three states, the start and
// the stop, and the event made from each received message.
//
// Threads: everything here runs on the UI thread. The input device calls quilmo's
// MidiInCall on the MIDI back end's thread, which only posts EVT_MIDIINDATA with a
// block to this view; the view frees every block on every path.
// Errors: the fixed message boxes and the system's error text; a chosen input that is
// not there, a lost input, a click that cannot sound, messages lost during the take and
// close failures through ShowError. Results of reset, start, stop and the through output
// are not examined.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/messages_ja.h"
#include "document/report.h"
#include "interfaces/quilmo.h"
#include "platform/device_choice.h"
#include "platform/midi.h"
#include "metronome/rhythm_song.h"
#include "metronome/rhythm_text.h"
#include "view/KorvanelView.h"
#include "ui/menu_commands.h"
#include "record/recorder.h"
#include "view/view_record_devices.h"

RecordDeviceCalls SystemRecordDevices()
{
    return {midiInGetNumDevs,
            midiInGetDevName,
            midiInOpen,
            midiGetErrorText,
            midiInReset,
            midiInStart,
            midiInStop,
            midiInClose,
            MidiInCall,
            MIDIOutDirectOpen,
            MIDIOutDirectData,
            MIDIOutDirectClickStart,
            MIDIOutDirectClickStop,
            MIDIOutDirectClockUs,
            midiInGetDropped};
}

RecordDeviceCalls& RecordDevices()
{
    static RecordDeviceCalls calls = SystemRecordDevices();
    return calls;
}

namespace {

HMIDIIN g_hMidiIn = nullptr;  // the open input device; null whenever none is open

// A message posted before a close can arrive after it (and even after the next start).
// Each close queues a block-less EVT_MIDIINDATA behind everything already posted; until
// that marker comes through, the messages ahead of it belong to the closed device and
// are dropped.
int g_nCloseMarkersQueued = 0;

// Messages the input lost during the take that was closed last (the system was too busy).
uint64_t g_nDroppedInput = 0;

constexpr std::array<const char*, 3> kRecStateText = {"録音準備", "録音開始", ""};
constexpr const char* kRecordedPath = "recorded.mid";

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
    const wxString docTitle = doc->GetUserReadableName();
    if (m_nRecState == kRecIdle) {
        // Recording empties the song: one not yet saved (an earlier recording) is offered
        // for saving first, as File New does; Cancel leaves everything as it was.
        if (!doc->OnSaveModified()) return;
        SetRecordItemText(frame, "録音停止(&S)");
        m_nRecState = kRecRecording;
        doc->OnNewDocument();
        doc->Modify(false);
        doc->SetTitle(docTitle);  // the song shown before keeps its name until the stop
        // The emptied song's clock: the time pane and the start point no longer show
        // the song that was there (the start box waits for its OK before the take).
        m_songTime = korvanel::MakeSongTime(*doc);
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
        if (!m_pRecTrack) {
            // A start that found no input device made no track: nothing to stop. The
            // song emptied at the start is an untitled one, and the title says so.
            m_nRecState = kRecIdle;
            if (wxDocManager* manager = doc->GetDocumentManager()) {
                doc->SetTitle(manager->MakeNewDocumentName());
                if (frame) frame->SetTitle(manager->MakeFrameTitle(doc));
            }
            UpdateMenuState();
            return;
        }
        m_nRecState = kRecStopped;
    }
    SetFrameTitle(frame, FormatFrameTitle(docTitle, m_nRecState));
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
        m_songTime = korvanel::MakeSongTime(*doc);
        m_startTick = 0;
        ResetPractice();
        m_marks = Marks();
        UpdateTimePane();
        // The take is in the song; what it could not hold is said now.
        if (g_nDroppedInput > 0)
            ShowError(std::to_string(g_nDroppedInput) +
                      " 個のメッセージが失われました (システムが混み合っていました)。");
        g_nDroppedInput = 0;
    }
}

void CKorvanelView::StartRecording()
{
    g_nDroppedInput = 0;
    const RecordDeviceCalls& devices = RecordDevices();
    const uint32_t count = devices.inGetNumDevs();
    if (count == 0) {
        wxMessageBox(U8("MIDI入力デバイスがありません."), "Korvanel", wxOK, Canvas());
        return;
    }
    // The input chosen is found by its name among the inputs there now; one that is
    // not there is refused, never replaced by another keyboard. Nothing is opened or
    // made then, as with no input device.
    std::vector<std::string> names(count);
    for (uint32_t id = 0; id < count; ++id)
        if (devices.inGetDevName(id, names[id]) != MMSYSERR_NOERROR) names[id].clear();
    const korvanel::ChosenDevice& chosen = Devices().Input();
    const korvanel::PresentDevice input = korvanel::FindChosen(chosen, names);
    if (input.missing) {
        ShowError(korvanel::MissingDeviceText(false, chosen.name));
        return;
    }
    const MMRESULT opened =
        devices.inOpen(&g_hMidiIn, uint32_t(input.number), devices.inCallback,
                       reinterpret_cast<uintptr_t>(static_cast<wxEvtHandler*>(this)), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        g_hMidiIn = nullptr;
        std::string text;
        devices.inGetErrorText(opened, text);  // whole: no fixed buffer to cut it
        wxMessageBox(U8(korvanel::JapaneseMessage(text)), U8("midiInOpen ()エラー"), wxOK, Canvas());
    }
    if (m_bThrough) devices.outDirectOpen(this, 0);
    // The click goes to the same output as the through; a take to it is kept in bars.
    // When it cannot sound, the take goes on without it, in milliseconds.
    QuilmoClickStart click;
    bool clicking = false;
    if (m_bClickRecord && g_hMidiIn) {
        clicking = devices.clickStart(ClickParams(*this), &click) == MMSYSERR_NOERROR;
        if (!clicking)
            ShowError("クリックを鳴らせません: " + korvanel::JapaneseMessage(QuilmoLastError()) +
                      " クリックなしで録音します。");
    }

    CKorvanelDoc* doc = GetDocument();
    if (clicking)
        korvanel::SetBarsHeader(*doc);
    else
        korvanel::SetRecordedHeader(*doc);
    doc->m_arrTracks.clear();

    devices.inReset(g_hMidiIn);
    // Read just before the input starts: its time stamps count from this clock time.
    if (clicking)
        m_takeBars = korvanel::MakeTakeBars(click.firstBeatUs, click.beatUs, click.beatsPerBar, devices.outClockUs());
    devices.inStart(g_hMidiIn);
    StartLivePath();
    m_pRecTrack = std::make_unique<CMIDITrack>();
    if (m_takeBars) {
        for (CMIDIEvent& fixed : korvanel::MakeBarsFixedEvents(*m_takeBars))
            m_pRecTrack->m_arrEvents.push_back(std::move(fixed));
    } else {
        for (const auto& fixed : korvanel::kRecordedFixedEvents) AppendFixedEvent(fixed.bytes, fixed.count);
    }
    m_dwPrevTime = 0;
}

void CKorvanelView::StopClick()
{
    if (!m_takeBars) return;
    RecordDevices().clickStop();
    m_takeBars.reset();
}

void CKorvanelView::AppendFixedEvent(const uint8_t* bytes, int count)
{
    if (m_pRecTrack) m_pRecTrack->m_arrEvents.push_back(korvanel::MakeFixedEvent(bytes, count));
}

int CKorvanelView::OnMidiInData(MidiInDataEvent& event)
{
    const std::unique_ptr<MidiInBlock> block = event.TakeBlock();  // freed on every path
    if (event.GetId() == WM_MIDIINLOST) {
        OnInputLost();
        return 0;
    }
    if (!block) {
        if (g_nCloseMarkersQueued > 0) --g_nCloseMarkersQueued;
        return 0;
    }
    if (g_nCloseMarkersQueued > 0 || m_nRecState != kRecRecording || !m_pRecTrack) return 0;

    // In a take to the click the deltas count ticks of its bars.
    const uint32_t time = m_takeBars ? m_takeBars->TickOf(block->dwTime) : block->dwTime;
    const korvanel::ReceivedMessage received = korvanel::ConvertReceived(time, block->dwMsg, m_dwPrevTime);
    m_dwPrevTime = received.prevTime;
    SetFrameTitle(FrameOf(*this), korvanel::RecordingTitle(block->dwTime, block->dwMsg));
    if (m_takeBars && m_takeBars->InCountIn(block->dwTime) && korvanel::DropCountInNote(*m_pRecTrack, received.event)) {
        SizePicture();
        if (wxWindow* canvas = Canvas()) canvas->Refresh();  // its note on's mark goes
    } else {
        m_pRecTrack->m_arrEvents.push_back(received.event);
        ShowLiveEvent();
    }
    if (m_bThrough) RecordDevices().outDirectData(received.status, received.data1, received.data2);
    return 0;
}

void CKorvanelView::OnInputLost()
{
    // The input device went away during the take (its port, or the MIDI server): the
    // recording stops as with the record command, the take stays in the document, and
    // the user is told why.
    if (m_nRecState != kRecRecording || !g_hMidiIn) return;
    std::string why = "MIDI入力デバイスが使えなくなりました。";
    // The device layer says it in English (for korvanel-cli); the box says it in Japanese.
    if (midiInCheck(g_hMidiIn) != MMSYSERR_NOERROR && !midiLastErrorDetail().empty())
        why = korvanel::JapaneseMessage(midiLastErrorDetail());
    OnRecord();
    ShowError("録音を止めました: " + why + " ここまでの録音は残っています。");
}

void CKorvanelView::CloseInputDevice()
{
    const RecordDeviceCalls& devices = RecordDevices();
    devices.inStop(g_hMidiIn);
    devices.inReset(g_hMidiIn);
    uint64_t dropped = 0;
    if (!devices.inGetDropped || devices.inGetDropped(g_hMidiIn, &dropped) != MMSYSERR_NOERROR) dropped = 0;
    g_nDroppedInput = dropped;
    const MMRESULT closed = devices.inClose(g_hMidiIn);
    g_hMidiIn = nullptr;
    StopClick();
    // Behind every message the closed device posted (see g_nCloseMarkersQueued).
    wxQueueEvent(this, new MidiInDataEvent(EVT_MIDIINDATA, wxID_ANY, nullptr));
    ++g_nCloseMarkersQueued;
    if (closed == MMSYSERR_INVALHANDLE) ShowError("midiOutClose:指定されたﾃﾞﾊﾞｲｽﾊﾝﾄﾞﾙが無効.");
    if (closed == MIDIERR_STILLPLAYING) ShowError("midiOutClose:バッファがまだキューに残っている.");
}

void CKorvanelView::StopRecording()
{
    CloseInputDevice();
    if (!m_pRecTrack) return;
    m_pRecTrack->m_arrEvents.push_back(korvanel::MakeRecordedEndOfTrack());
    CKorvanelDoc* doc = GetDocument();
    doc->m_arrTracks.push_back(std::move(m_pRecTrack));
    doc->Modify(true);

    wxFileName path(kRecordedPath);
    path.MakeAbsolute();
    doc->SetTitle(path.GetFullName());
    doc->SetFilename(path.GetFullPath(), true);
    doc->SetDocumentSaved(true);  // Save writes to that path, no file dialog
    // The recent files list it once it has been saved (doc_save.cpp): not a file yet.
}

void CKorvanelView::CloseRecording()
{
    if (g_hMidiIn) {
        RecordDevices().inReset(g_hMidiIn);
        RecordDevices().inClose(g_hMidiIn);
        g_hMidiIn = nullptr;
    }
    StopClick();
    m_pRecTrack.reset();  // an unfinished recording never reaches the song
    m_nRecState = kRecIdle;
    g_nCloseMarkersQueued = 0;
}

void CKorvanelView::ShareTakeWith(CKorvanelDoc& doc)
{
    doc.SetTakeHooks({[this] { return LiveRecording(); },
                      [] { return wxFileName(wxString::FromUTF8(kRecordedPath)).GetFullName(); },
                      [this](bool keep) { EndTake(keep); }});
}

void CKorvanelView::EndTake(bool keep)
{
    if (m_nRecState != kRecRecording) return;
    if (keep || !m_pRecTrack) {
        OnRecord();  // the record command's stop
        return;
    }
    // Nothing of a dropped take is left: no song, no name, no recent-file entry. With
    // no track, the record command only returns to ready, the emptied song untitled.
    CloseInputDevice();
    m_pRecTrack.reset();
    OnRecord();
    UpdateTimePane();
    if (wxWindow* canvas = Canvas()) canvas->Refresh(true);
}
