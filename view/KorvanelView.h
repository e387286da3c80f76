// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song view: draws the song and zooms (view_draw.cpp, view_zoom.cpp), prints
// (view_print.cpp), carries the program's own commands and the settings
// (view_commands.cpp), plays the file, and records from MIDI input (view_record.cpp).
// All on the UI thread.
//
// The view object is the wxEvtHandler that receives the frame's commands (the doc
// manager forwards them) and the libraries' queued notifications; its window is the
// scrolled canvas in the main frame (Canvas()).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/wx.h>
#include <wx/docview.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "document/song.h"
#include "document/song_time.h"
#include "platform/chosen_devices.h"
#include "view/canvas_host.h"
#include "view/play_marks.h"
#include "view/song_painter.h"
#include "view/time_ruler.h"

class CKorvanelDoc;
class CRulerStrip;
struct RecordDeviceCalls;
namespace korvanel {
class RecordSession;
}
class MidiInDataEvent;
class wxUpdateUIEvent;

class CKorvanelView : public wxView, public korvanel::CanvasHost {
    wxDECLARE_DYNAMIC_CLASS(CKorvanelView);

public:
    CKorvanelView();
    ~CKorvanelView() override;

    CKorvanelDoc* GetDocument() const;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC* dc) override;
    // The document changed in place (a new name, a take put in it): the menu rule, the
    // picture's size and a full repaint.
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    wxPrintout* OnCreatePrintout() override;
    // The frame's title: the document's name and the application's ("無題 - Korvanel").
    void OnChangeFilename() override;

    // The song the document holds now, after New or an open: its clock and paint index
    // (worked out here, or made away from the UI thread for this very song:
    // view/prepared_song.h), the file's size, the settings, a start point at its
    // beginning, the picture's size and a full repaint.
    void ShowSong();
    void ShowSong(korvanel::SongTime time, korvanel::SongPaintIndex index);
    void UpdateMenuState();
    // Before the song is replaced (File New, File Open, a recent or dropped file), once
    // the save question has let the command go ahead (it has ended a take by then):
    // playback stops, and a recording that found no input device returns to ready.
    void FinishBeforeSongReplaced();

    // Zoom commands (view_zoom.cpp).
    void OnZoomInX();
    void OnZoomOutX();
    void OnZoomInY();
    void OnZoomOutY();

    // Commands, playback and keyboard (view_commands.cpp).
    void OnKeyboard();
    void OnUpdateKeyboard(wxUpdateUIEvent& event);
    void OnRhythm();
    void OnMidiSet();
    void OnPlay();
    int OnMciNotify();
    // Detail information (view_detail.cpp).
    void OnDetailInfo();
    // Recording (view_record.cpp).
    void OnRecord();
    void StartRecording();
    void StopRecording();
    void OnInputLost();
    int OnMidiInData(MidiInDataEvent& event);
    // The take under way and its devices (view/record_session.h); tests give it fakes.
    const korvanel::RecordSession& Recording() const { return *m_record; }
    void SetRecordDevices(const RecordDeviceCalls& devices);
    const RecordDeviceCalls& RecordDevices() const;
    // Recording to the click (a setting of its own, stored at once): the rhythm
    // machine's pattern plays while recording, and the take is kept in its bars.
    void OnClickRecord();
    void OnUpdateClickRecord(wxUpdateUIEvent& event);
    // The full path of recorded.mid as the take under way will be named at its stop.
    const std::string& TakePath() const { return m_strLivePath; }

    // Where the song is (view_transport.cpp): the playback cursor, moved by a timer
    // while a song plays; pause and resume; the start point of the next play, set by a
    // click on a lane and moved back to the beginning by Home; the time pane.
    void OnPause();
    void OnUpdatePause(wxUpdateUIEvent& event);
    void OnStartHome();
    // A click at (x, y) in the picture's logical units: on a lane it sets the start
    // point (with shift, the loop's end point); on a track's heading row it mutes the
    // track or hears it again (with shift, solos it or ends its solo).
    void OnCanvasClick(int x, int y, bool shift = false) override;

    // Practice (view_practice.cpp), none of it kept in the song: the loop between the
    // start and end points, the playback tempo, mute and solo, panic. Each change
    // reaches the song playing at once and holds for the next play.
    void OnLoop();
    void OnUpdateLoop(wxUpdateUIEvent& event);
    void OnTempo(unsigned percent);
    // One step of kPracticeTempos up (+1) or down (-1).
    void OnTempoStep(int step);
    void OnUpdateTempo(wxUpdateUIEvent& event);
    void OnPanic();
    bool Looping() const { return m_bLoop; }
    std::optional<uint64_t> EndTick() const { return m_endTick; }
    unsigned TempoPercent() const { return m_tempoPercent; }
    bool TrackMuted(size_t track) const { return track < m_muted.size() && m_muted[track]; }
    bool TrackSoloed(size_t track) const { return track < m_soloed.size() && m_soloed[track]; }
    // The tracks to draw marked, for the canvas's paint (empty when none is).
    std::vector<korvanel::TrackMark> TrackMarks() const override;
    // The marks over the picture and the lanes they cross, for the canvas's paint.
    // Placed at the current zoom, so a zoom moves them with the picture.
    korvanel::PlayMarks Marks() const override;
    korvanel::LaneSpan Lanes() const override;
    // The start point of the next play, in milliseconds from the song's start.
    uint32_t StartMs() const;
    // The length of the song, or the time playing, in the status bar's time pane.
    void UpdateTimePane();
    // Moves the cursor to the position of the song playing now (the timer's step).
    void OnCursorTimer();
    // Shows a position: the time pane, and the cursor at the tick of the song's clock
    // (repainting the strip it leaves and the strip it enters), in sight.
    void ShowPosition(uint32_t ms, uint32_t lengthMs, uint64_t tick);

    wxScrolledCanvas* Canvas() const { return m_canvas; }

    // The time ruler above the canvas (view_ruler.cpp): shown or hidden by its menu item
    // (a stored setting, off unless chosen); a click on it sets the start point as a click
    // on a lane does, at the x clicked.
    void OnRuler();
    void OnUpdateRuler(wxUpdateUIEvent& event);
    void OnRulerClick(int x);
    bool RulerShown() const { return m_bRuler; }
    // What the ruler is laid out from for the song shown; none while nothing is shown
    // or a take is being recorded.
    const korvanel::RulerTimes* RulerTimesNow();
    // After each paint of the canvas (fromPaint: the ruler follows its scroll and zoom),
    // each move of a mark and each change of the document (the ruler is painted anew).
    void FollowRuler(bool fromPaint = false) override;

    // OnDraw on any device of the painter: the song as SizePicture measured it; it
    // changes nothing. False when nothing was drawn (a song without a path).
    bool DrawSong(korvanel::PaintDC& device) override;

    // The area a screen paint must cover, in logical units; unset for print and
    // preview (everything). Set by the canvas around each paint.
    void SetPaintClip(std::optional<korvanel::PaintRect> clip) override { m_paintClip = clip; }
    unsigned ZoomX() const override { return m_nZoomX; }
    unsigned ZoomY() const override { return m_nZoomY; }
    int LineHeight() const override { return m_nLineHeight; }

    // --- members, in the order the view keeps them ---
    bool m_bKeyboard = false;
    int m_nLine = 0;
    int m_nLineHeight = 0;
    long m_lTime = 0;
    long m_lFileSize = 0;
    bool m_bPlaying = false;
    int m_nMaxX = 10;
    int m_nMaxY = 10;
    unsigned int m_nZoomX = 1;
    unsigned int m_nZoomY = 1;
    // The input and output devices are the application's (Devices()), not the view's.
    bool m_bThrough = true;
    // 録音 goes idle -> recording -> stopped (the take kept, waiting for its question) -> idle.
    enum RecState : int { kRecIdle = 0, kRecRecording = 1, kRecStopped = 2 };
    RecState m_nRecState = kRecIdle;
    std::string m_strCh1;
    std::string m_strCh2;
    std::string m_strPitch1;
    std::string m_strPitch2;
    std::string m_strTempo;
    std::string m_strRhythm;
    bool m_bClickRecord = false;

private:
    // The message map: binds every command and notification to its handler
    // (view_bindings.cpp; called by the constructor).
    void BindHandlers();
    // The settings as each song is shown and at destruction (view_commands.cpp): through
    // and the six rhythm texts. The devices chosen are stored by their owner when chosen.
    void LoadSettings();
    void SaveSettings();
    void SaveRhythmTexts();
    // The application's device choice, which every open of a device asks.
    static korvanel::ChosenDevices& Devices();
    // Recording clean-up at destruction (view_record.cpp).
    void CloseRecording();
    // Lets the document's save question, before New, Open and the close, see and end
    // a take under way.
    void ShareTakeWith(CKorvanelDoc& doc);
    // The end of a take that the save question asked for (view_record.cpp): kept, it
    // stops as the record command stops it and becomes the song; dropped, the input
    // device closes the same way and the take goes with nothing left of it.
    void EndTake(bool keep);
    // While recording, the song so far is drawn as it will be after the stop, and the
    // view follows each event as it arrives (view_live.cpp).
    bool LiveRecording() const;
    bool DrawLiveRecording(korvanel::PaintDC& device, korvanel::SongPaintState& state);
    void ShowLiveEvent();
    void StartLivePath();
    // The painting of DrawSong for a song and the path its first line shows, from and
    // into the painter's working values.
    void PaintPicture(korvanel::PaintDC& device, const CSong& song, const std::string& path,
                      korvanel::SongPaintState& state);
    // The song shown (the take being recorded, or a song with a path) painted so; false
    // when nothing is shown.
    bool PaintShown(korvanel::PaintDC& device, korvanel::SongPaintState& state);
    // The working values the view keeps (view_draw.cpp).
    korvanel::SongPaintState PaintState() const;
    // The working values, the document's extent and the scroll sizes, measured for the
    // song shown at the current zoom as the canvas paints it. Called wherever they can
    // change: a song shown, a zoom, a change of the document, a take as it grows.
    void SizePicture();
    // The same after the take being recorded grew by one event, at the cost of that event.
    void SizeLiveGrowth();
    // Keeps the working values a measuring paint reached, and the extent and scroll
    // sizes they give.
    void KeepSizes(const korvanel::SongPaintState& state);

    // Playback position (view_transport.cpp).
    void StartCursor();
    void StopCursor();
    void ResetStartPoint();
    // A new song: no end point, no loop, every track heard (the tempo stays).
    void ResetPractice();
    // The clock of the song shown from now on (a song opened, a take begun or ended, a
    // play's start): the ruler's times, made from the song, are made anew from it.
    void SetSongTime(korvanel::SongTime time);
    void ToggleTrack(size_t track, bool solo);
    void SetEndPoint(uint64_t tick);
    // Hands the practice settings to the player.
    void PushPractice();
    // Repaints what the end point and the loop's bar covered before and cover now.
    void RefreshLoopMarks(const korvanel::PlayMarks& before);
    void MoveMark(int& markX, int x);
    // Scrolls so that x is in sight.
    void FollowX(int x);
    // The cursor's x for a tick of the song's clock (-1: none).
    int SongTickX(uint64_t tick) const;

    // m_lFileSize: the size of the file the song is named after, 0 when there is none
    // (as a song is shown, after a save, at the end of a recording).
    void MeasureFileSize();
    static long FileSizeOf(const std::string& path);
    // Total scroll size = the document's m_sizeDoc, steps a tenth of it (view_draw.cpp).
    void SetScrollSizes();
    // Invalidate, erase and repaint at once (view_zoom.cpp).
    void RedrawNow();
    // Window destruction: settings written, keyboard hidden, canvas gone.
    void DestroyWindow();

    // The ruler's window and its setting; made with the canvas.
    void CreateRuler(wxFrame* frame);
    void DestroyRuler();

    wxScrolledCanvas* m_canvas = nullptr;  // owned by the frame
    CRulerStrip* m_ruler = nullptr;        // owned by the frame
    bool m_bRuler = false;
    std::optional<korvanel::RulerTimes> m_rulerTimes;  // made on the ruler's first need
    std::optional<korvanel::PaintRect> m_paintClip;
    // The sizes of the texts the last sizing measured, for the take's growth (view_draw.cpp).
    std::vector<std::pair<std::string, korvanel::TextExtent>> m_headerTextSizes;
    // Where the document's events fall on the time axis; replaced with each song shown,
    // brought up to date by each sizing of the picture.
    korvanel::SongPaintIndex m_paintIndex;
    korvanel::SongTime m_songTime;         // of the song shown (and played)
    korvanel::PlayMarks m_marks;           // where the marks were last asked to be drawn
    std::optional<uint64_t> m_cursorTick;  // the tick sounding, while a song plays
    uint64_t m_startTick = 0;              // in the song's clock; 0: from the beginning
    std::optional<uint64_t> m_endTick;     // the loop's end point, in the song's clock
    bool m_bLoop = false;
    unsigned m_tempoPercent = 100;
    std::vector<bool> m_muted, m_soloed;  // by track
    bool m_bPaused = false;
    std::string m_strLivePath;  // the path a recording will get
    std::unique_ptr<wxTimer> m_cursorTimer;
    std::unique_ptr<korvanel::RecordSession> m_record;  // made by the constructor
};
