// SPDX-License-Identifier: GPL-3.0-or-later
// The view's life: construction, its window in the main frame, the song shown, updates,
// the menu rule. UI thread only.
#include "view/KorvanelView.h"

#include <climits>
#include <utility>

#include <wx/msgdlg.h>

#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "interfaces/quilmo.h"
#include "interfaces/tomvalek.h"
#include "ui/menu_commands.h"
#include "view/record_session.h"
#include "view/song_canvas.h"
#include "view/view_record_devices.h"

wxIMPLEMENT_DYNAMIC_CLASS(CKorvanelView, wxView);

CKorvanelView::CKorvanelView()
    : m_record(std::make_unique<korvanel::RecordSession>(
          this, SystemRecordDevices(), [this](const std::string& text, const std::string& caption) {
              wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK, Canvas());
          }))
{
    BindHandlers();
    InitTomvalek();
}

CKorvanelView::~CKorvanelView()
{
    DestroyWindow();
}

CKorvanelDoc* CKorvanelView::GetDocument() const
{
    return wxStaticCast(wxView::GetDocument(), CKorvanelDoc);
}

bool CKorvanelView::OnCreate(wxDocument* doc, long)
{
    // One frame, one view: the view's window fills the main frame's client area.
    auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame);
    if (!frame) return false;
    SetFrame(frame);
    if (auto* song = wxDynamicCast(doc, CKorvanelDoc)) ShareTakeWith(*song);
    m_canvas = new CSongCanvas(frame, this);
    CreateRuler(frame);
    frame->SendSizeEvent();
    return true;
}

bool CKorvanelView::OnClose(bool deleteWindow)
{
    // The document's close has asked about a take under way already, and ended it
    // unless the answer was Cancel. One still going here belongs to a close that
    // cannot be refused: it is stopped as 録音停止 does, so it becomes the song and
    // the document's close below offers it once more.
    if (m_nRecState == kRecRecording) OnRecord();
    if (!wxView::OnClose(deleteWindow)) return false;
    if (deleteWindow) DestroyWindow();
    return true;
}

// Window destruction, then what the destructor undoes: file playback stopped, settings
// written, the keyboard hidden, a recording's input device closed. Runs once, whichever
// comes first.
void CKorvanelView::DestroyWindow()
{
    if (CKorvanelDoc* doc = GetDocument()) doc->SetTakeHooks({});
    if (!m_canvas) return;
    // The song goes with its document. The stop joins the player, so it posts nothing
    // to this view once the view is gone; the bar item reads "演奏(&P)" again, as at
    // the end of a song.
    MCIStopMIDIFile();
    if (m_bPlaying) OnMciNotify();
    if (m_cursorTimer) m_cursorTimer->Stop();
    SaveSettings();
    if (m_bKeyboard) DispKeyBoard(false, m_canvas);
    CloseRecording();
    DestroyRuler();
    static_cast<CSongCanvas*>(m_canvas)->DetachView();
    m_canvas->Destroy();
    m_canvas = nullptr;
}

void CKorvanelView::OnUpdate(wxView* sender, wxObject* hint)
{
    UpdateMenuState();
    wxView::OnUpdate(sender, hint);
    m_rulerTimes.reset();
    SizePicture();
    FollowRuler();
    if (m_canvas) m_canvas->Refresh();
}

void CKorvanelView::OnChangeFilename()
{
    // A save, or the end of a recording, names the song's file: the header pane shows
    // that file's size from now on.
    if (m_canvas) {
        MeasureFileSize();
        m_canvas->Refresh();
    }
    wxWindow* frame = GetFrame();
    wxDocument* doc = wxView::GetDocument();
    if (!frame || !doc || !doc->GetDocumentManager()) return;
    frame->SetLabel(doc->GetDocumentManager()->MakeFrameTitle(doc));
}

void CKorvanelView::MeasureFileSize()
{
    m_lFileSize = FileSizeOf(GetDocument()->PathName());
}

long CKorvanelView::FileSizeOf(const std::string& path)
{
    // From the file's status: nothing is opened, so a name that has become a named pipe
    // meanwhile cannot block the UI thread.
    if (path.empty()) return 0;
    const long long size = korvanel::RegularFileSize(path);
    if (size <= 0) return 0;
    return size > LONG_MAX ? LONG_MAX : long(size);
}

void CKorvanelView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    UpdateMenuState();
    wxView::OnActivateView(activate, activeView, deactiveView);
}

void CKorvanelView::ShowSong()
{
    ShowSong(korvanel::MakeSongTime(*GetDocument()), korvanel::SongPaintIndex{});
}

void CKorvanelView::ShowSong(korvanel::SongTime time, korvanel::SongPaintIndex index)
{
    // The index may still hold the tracks of the song replaced: it goes first.
    m_paintIndex = std::move(index);
    MeasureFileSize();
    // The settings (the devices are the application's, found at each open).
    LoadSettings();
    // The new song's clock and length; its start point is its beginning.
    SetSongTime(std::move(time));
    m_startTick = 0;
    ResetPractice();
    m_cursorTick.reset();
    m_marks = {};
    UpdateTimePane();
    // The menu rule, the picture's size and a full repaint.
    OnUpdate(nullptr, nullptr);
}

void CKorvanelView::SetSongTime(korvanel::SongTime time)
{
    // The take's start and stop change the song shown without an update of the document,
    // so the ruler's cache goes here, not only in OnUpdate.
    m_songTime = std::move(time);
    m_rulerTimes.reset();
    FollowRuler();
}

void CKorvanelView::FinishBeforeSongReplaced()
{
    if (m_bPlaying) OnPlay();  // the stop: the item reads "演奏(&P)" again
    if (m_nRecState == kRecRecording) OnRecord();
}

void CKorvanelView::UpdateMenuState()
{
    auto* frame = wxDynamicCast(GetFrame(), wxFrame);
    if (!frame || !frame->GetMenuBar()) return;
    const bool hasPath = !GetDocument()->PathName().empty();
    korvanel::EnableMenuCommand(frame, ID_DETAIL_INFO, hasPath);
    // Play needs a song to play and no recording under way; while it plays, its
    // item (reading "停止(&P)") stays available to stop it.
    korvanel::EnableMenuCommand(frame, ID_PLAY, m_bPlaying || (hasPath && m_nRecState == kRecIdle));
}
