// SPDX-License-Identifier: GPL-3.0-or-later
// The view's playback and the rhythm machine through the real frame, menu and quilmo,
// on the JACK dummy server: what they play arrives at a test client's port, chosen as
// the output device in the MIDI settings dialog.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "interfaces/quilmo.h"
#include "midiset/MIDISetDlg.h"
#include "platform/device_choice.h"
#include "platform/device_list.h"
#include "platform/profile.h"
#include "rhythm/RhythmDlg.h"
#include "rhythm/arrow_bar.h"
#include "tests/gui/harness.h"
#include "tests/rhythm/jack_receiver.h"
#include "view/KorvanelView.h"
#include "view/song_canvas.h"

using namespace std::chrono;
using namespace korvanel::test;
using midi_test::JackReceiver;
using midi_test::NoteOns;
using midi_test::Received;

namespace {

wxString PlayText()
{
    return wxString::FromUTF8("演奏(&P)");
}
wxString StopText()
{
    return wxString::FromUTF8("停止(&P)");
}

// Handles events until pred holds or the time is up.
template <class Pred>
bool ProcessUntil(Pred pred, milliseconds timeout)
{
    auto until = steady_clock::now() + timeout;
    while (!pred() && steady_clock::now() < until) ProcessEvents(milliseconds(10));
    return pred();
}

// Live playback is checked for order and completeness; the times are the scheduler's
// tests' business, on a clock they advance by hand.

// Chooses the given output device in the settings dialog and confirms with OK.
class ChooseOutput : public wxExpectModalBase<CMIDISetDlg, ChooseOutput> {
public:
    explicit ChooseOutput(int device) : m_device(device) {}

protected:
    int OnInvoked(CMIDISetDlg* dlg) const override
    {
        dlg->Show();
        EXPECT_GT(dlg->OutList()->GetCount(), unsigned(m_device));
        dlg->OutList()->SetSelection(m_device);
        wxCommandEvent change(wxEVT_CHOICE, CMIDISetDlg::IDC_MIDI_OUT);
        dlg->OutList()->GetEventHandler()->ProcessEvent(change);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
        return dlg->GetReturnCode();
    }

private:
    int m_device;
};

class ViewOnJack : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartApp());
        receiver_ = std::make_unique<JackReceiver>("korvanel-viewcmds-test-" + std::to_string(getpid()));
        ASSERT_TRUE(receiver_->ok()) << "no JACK server: " << receiver_->error();
        for (int i = 0; i < 100 && device_ < 0; ++i) {
            device_ = midi_test::OutputDeviceOf(receiver_->PortName());
            if (device_ < 0) std::this_thread::sleep_for(milliseconds(20));
        }
        ASSERT_GT(device_, 0);
        QuilmoSetOutputDevice(-1);  // the device chosen, as the program plays
        NewDocument();
        wxTEST_DIALOG(SendCommand(ID_MIDI_SET), ChooseOutput(device_));
        ASSERT_EQ(App().Devices().Output(), (korvanel::ChosenDevice{device_, receiver_->PortName()}));
        ASSERT_EQ(korvanel::ProfileReadInt("Korvanel", "OutDevNum", -1), device_);
    }
    void TearDown() override
    {
        if (View() && View()->m_bPlaying) PostCommand(ID_PLAY);
        ProcessEvents(milliseconds(50));
    }
    void NewDocument() { PostCommand(wxID_NEW); }
    // Adds what the test port receives to heard until a note-on is among it (5 s at most).
    bool HearFirstNote(std::vector<Received>& heard)
    {
        return ProcessUntil(
            [&] {
                for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
                return !NoteOns(heard).empty();
            },
            seconds(5));
    }

    // A saved file of three quarter notes at the default 120 beats per minute.
    std::string ThreeNotes(const std::string& name) const { return WriteTempFile(name, MakeSong(480, {{60, 62, 64}})); }

    std::unique_ptr<JackReceiver> receiver_;
    int device_ = -1;
};

}  // namespace

TEST_F(ViewOnJack, PlayFromTheMenuArrivesAtTheChosenOutputAndTheEndRestoresTheItem)
{
    ASSERT_TRUE(OpenFile(ThreeNotes("three.mid")));
    EXPECT_EQ(App().Devices().Output().number, device_) << "the device chosen in the dialog survives the open";
    ASSERT_TRUE(MenuEnabled(ID_PLAY));
    EXPECT_EQ(MenuText(ID_PLAY), PlayText());
    receiver_->Take();
    PostCommand(ID_PLAY);
    EXPECT_TRUE(View()->m_bPlaying);
    EXPECT_EQ(MenuText(ID_PLAY), StopText());
    // The end notification comes back to the view and restores the item.
    EXPECT_TRUE(ProcessUntil([] { return !View()->m_bPlaying; }, seconds(6)));
    EXPECT_EQ(MenuText(ID_PLAY), PlayText());
    std::vector<Received> notes = NoteOns(receiver_->Take());
    ASSERT_EQ(notes.size(), 3u);
    const uint8_t pitches[] = {60, 62, 64};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(notes[i].bytes, (std::vector<uint8_t>{0x90, pitches[i], 64}));
    }
}

// A stop leaves the song's channel neutral: a pedal held and a bend in force when it comes
// are let go (the built-in synthesizer is kept for the whole run, so the next song would
// start with them otherwise).
TEST_F(ViewOnJack, StopLetsThePedalsAndTheBendGo)
{
    ASSERT_TRUE(OpenFile(ThreeNotes("pedal.mid")));
    auto& events = Doc()->m_arrTracks[0]->m_arrEvents;
    CMIDIEvent pedal;
    pedal.m_bStatus = 0xB0;
    pedal.m_bData1 = 64;
    pedal.m_arrData.push_back(127);
    CMIDIEvent bend;  // +4000
    bend.m_bStatus = 0xE0;
    bend.m_bData1 = (8192 + 4000) & 0x7F;
    bend.m_arrData.push_back((8192 + 4000) >> 7);
    events.insert(events.begin(), {pedal, bend});
    Doc()->Modify(true);
    receiver_->Take();
    PostCommand(ID_PLAY);
    std::vector<Received> heard;
    ASSERT_TRUE(HearFirstNote(heard));
    PostCommand(ID_PLAY);  // stop while the first note sounds
    ASSERT_FALSE(View()->m_bPlaying);
    ProcessEvents(milliseconds(300));
    for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
    const auto sent = [&](std::vector<uint8_t> bytes) {
        return std::any_of(heard.begin(), heard.end(), [&](const Received& r) { return r.bytes == bytes; });
    };
    EXPECT_TRUE(sent({0xB0, 64, 0})) << "sustain up";
    EXPECT_TRUE(sent({0xB0, 66, 0})) << "sostenuto up";
    EXPECT_TRUE(sent({0xB0, 67, 0})) << "soft pedal up";
    EXPECT_TRUE(sent({0xE0, 0x00, 0x40})) << "bend centred";
    EXPECT_TRUE(sent({0xB0, 121, 0})) << "controllers reset";
}

TEST_F(ViewOnJack, PlayTwiceStopsAndTheLateNotificationChangesNothing)
{
    ASSERT_TRUE(OpenFile(ThreeNotes("stop.mid")));
    receiver_->Take();
    PostCommand(ID_PLAY);
    EXPECT_EQ(MenuText(ID_PLAY), StopText());
    // Stop while the first note sounds (the second is due 500 ms after it).
    std::vector<Received> heard;
    ASSERT_TRUE(HearFirstNote(heard));
    PostCommand(ID_PLAY);
    EXPECT_FALSE(View()->m_bPlaying);
    EXPECT_EQ(MenuText(ID_PLAY), PlayText());
    ProcessEvents(milliseconds(1500));  // the stop's notification arrives meanwhile
    EXPECT_EQ(MenuText(ID_PLAY), PlayText());
    for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
    EXPECT_EQ(NoteOns(heard).size(), 1u) << "only the first note before the stop";
}

// New and Open stop the song first: the item never reads "停止(&P)" greyed.
TEST_F(ViewOnJack, NewAndOpenStopPlaybackFirst)
{
    const std::string song = ThreeNotes("replaced.mid");
    for (int command : {wxID_NEW, wxID_OPEN}) {
        SCOPED_TRACE(command == wxID_NEW ? "new" : "open");
        ASSERT_TRUE(OpenFile(song));
        receiver_->Take();
        PostCommand(ID_PLAY);
        std::vector<Received> heard;
        ASSERT_TRUE(HearFirstNote(heard));
        if (command == wxID_NEW) {
            PostCommand(wxID_NEW);
            EXPECT_FALSE(MenuEnabled(ID_PLAY)) << "an empty song has nothing to play";
        } else {
            wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(wxString::FromUTF8(song)));
            EXPECT_TRUE(MenuEnabled(ID_PLAY));
        }
        EXPECT_FALSE(View()->m_bPlaying);
        EXPECT_EQ(MenuText(ID_PLAY), PlayText());
        ProcessEvents(milliseconds(1500));  // past the second note's time
        for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
        EXPECT_EQ(NoteOns(heard).size(), 1u) << "the song went on";
    }
}

// Cancel at 開く's file dialog, or at the save question of 開く, 新規作成 or a recent file,
// changes nothing: the song goes on playing.
TEST_F(ViewOnJack, CancellingNewOrOpenLeavesTheSongPlaying)
{
    const std::string song = ThreeNotes("kept playing.mid");
    const wxString other = wxString::FromUTF8(ThreeNotes("not opened.mid"));
    const struct {
        const char* what;
        std::function<void()> cancel;
    } cases[] = {
        {"開く, its file dialog",
         [&] { wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(other, wxID_CANCEL)); }},
        {"開く, the save question",
         [&] {
             wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(other),
                           wxExpectModal<wxMessageDialog>(wxID_CANCEL));
         }},
        {"新規作成", [] { wxTEST_DIALOG(SendCommand(wxID_NEW), wxExpectModal<wxMessageDialog>(wxID_CANCEL)); }},
        {"a recent file", [] { wxTEST_DIALOG(SendCommand(wxID_FILE1), wxExpectModal<wxMessageDialog>(wxID_CANCEL)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenFile(song));
        Doc()->Modify(true);  // so that each command asks first
        receiver_->Take();
        PostCommand(ID_PLAY);
        std::vector<Received> heard;
        ASSERT_TRUE(HearFirstNote(heard));
        c.cancel();
        EXPECT_TRUE(View()->m_bPlaying);
        EXPECT_EQ(MenuText(ID_PLAY), StopText());
        EXPECT_EQ(Doc()->PathName(), song);
        // The second note comes 500 ms after the first.
        EXPECT_TRUE(ProcessUntil(
            [&] {
                for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
                return NoteOns(heard).size() >= 2;
            },
            seconds(3)))
            << "the song stopped";
        if (View()->m_bPlaying) PostCommand(ID_PLAY);
        Doc()->Modify(false);
    }
}

// The program ends (each test runs in a process of its own).
TEST_F(ViewOnJack, ExitWhilePlayingStopsTheSong)
{
    ASSERT_TRUE(OpenFile(ThreeNotes("exit.mid")));
    receiver_->Take();
    PostCommand(ID_PLAY);
    std::vector<Received> heard;
    ASSERT_TRUE(HearFirstNote(heard));
    // The view goes while its song plays: the song stops with it, so its end is never
    // posted to a view that no longer exists.
    PostCommand(ID_APP_EXIT);
    ProcessEvents(milliseconds(50));
    ASSERT_EQ(Frame(), nullptr);
    std::this_thread::sleep_for(milliseconds(1500));  // past the song's end
    ProcessEvents(milliseconds(50));
    for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
    EXPECT_EQ(NoteOns(heard).size(), 1u) << "the song went on after the window closed";
}

TEST_F(ViewOnJack, AChangedSongPlaysAsShownNotAsItsFile)
{
    const std::string path = ThreeNotes("changed.mid");
    ASSERT_TRUE(OpenFile(path));
    CKorvanelDoc* doc = Doc();
    ASSERT_FALSE(doc->m_arrTracks.empty());
    for (CMIDIEvent& e : doc->m_arrTracks[0]->m_arrEvents)
        if ((e.m_bStatus & 0xF0) == 0x90 || (e.m_bStatus & 0xF0) == 0x80) e.m_bData1 = 72;
    doc->Modify(true);
    receiver_->Take();
    PostCommand(ID_PLAY);
    EXPECT_TRUE(ProcessUntil([] { return !View()->m_bPlaying; }, seconds(6)));
    std::vector<Received> notes = NoteOns(receiver_->Take());
    ASSERT_EQ(notes.size(), 3u);
    for (const Received& n : notes) EXPECT_EQ(n.bytes, (std::vector<uint8_t>{0x90, 72, 64}));
    // The file itself is untouched.
    EXPECT_EQ(MakeSong(480, {{60, 62, 64}}).size(), std::filesystem::file_size(path));
}

namespace {

// Starts the rhythm, lets ten beats sound, then presses an arrow, which stops it.
class StartThenArrow : public wxExpectModalBase<CRhythmDlg, StartThenArrow> {
public:
    StartThenArrow(JackReceiver& receiver, std::vector<Received>& beforeArrow, std::vector<Received>& afterArrow)
        : m_receiver(receiver), m_before(beforeArrow), m_after(afterArrow)
    {}

protected:
    int OnInvoked(CRhythmDlg* dlg) const override
    {
        dlg->Show();
        EXPECT_TRUE(dlg->OutputOpened()) << QuilmoLastError();
        m_receiver.Take();
        wxCommandEvent start(wxEVT_BUTTON, CRhythmDlg::IDC_START);
        dlg->FindWindow(CRhythmDlg::IDC_START)->GetEventHandler()->ProcessEvent(start);
        // Ten beats, then an arrow press.
        ProcessUntil(
            [&] {
                for (Received& r : m_receiver.Take()) m_before.push_back(std::move(r));
                return NoteOns(m_before).size() >= 10;
            },
            seconds(5));
        dlg->Bar(CRhythmDlg::IDC_CH1_BAR)->SendScroll(wxEVT_SCROLL_LINEUP);
        dlg->Bar(CRhythmDlg::IDC_CH1_BAR)->SendScroll(wxEVT_SCROLL_CHANGED);
        std::this_thread::sleep_for(milliseconds(30));
        for (Received& r : m_receiver.Take()) m_before.push_back(std::move(r));
        ProcessEvents(milliseconds(400));
        m_after = m_receiver.Take();
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        dlg->ProcessWindowEvent(escape);
        return dlg->GetReturnCode();
    }

private:
    JackReceiver& m_receiver;
    std::vector<Received>& m_before;
    std::vector<Received>& m_after;
};

}  // namespace

TEST_F(ViewOnJack, RhythmMachineFromTheMenuArrivesBeatByBeat)
{
    CKorvanelView* v = View();
    v->m_strTempo = "600";  // 100 ms a beat; the dialog shows and uses it as given
    v->m_strCh1 = "10";
    v->m_strPitch1 = "76";
    v->m_strCh2 = "10";
    v->m_strPitch2 = "77";
    v->m_strRhythm = "2:ワルツ";
    std::vector<Received> before, after;
    wxTEST_DIALOG(SendCommand(ID_RHYTHM), StartThenArrow(*receiver_, before, after));
    std::vector<Received> notes = NoteOns(before);
    ASSERT_GE(notes.size(), 10u);
    EXPECT_LE(notes.size(), 12u);
    for (size_t i = 0; i < 10; ++i) {
        const bool accent = i % 3 == 0;
        EXPECT_EQ(notes[i].bytes,
                  (std::vector<uint8_t>{0x99, uint8_t(accent ? 76 : 77), uint8_t(accent ? 0x70 : 0x60)}))
            << "beat " << i;
    }
    EXPECT_TRUE(NoteOns(after).empty()) << "the arrow press stops the rhythm";
    EXPECT_EQ(v->m_strRhythm, "2:ワルツ");
}

namespace {

// Opens the settings dialog, notes what its output list shows selected, and cancels.
class LookAtOutput : public wxExpectModalBase<CMIDISetDlg, LookAtOutput> {
public:
    explicit LookAtOutput(std::string& shown) : m_shown(shown) {}

protected:
    int OnInvoked(CMIDISetDlg* dlg) const override
    {
        dlg->Show();
        m_shown = dlg->OutList()->GetStringSelection().utf8_string();
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        dlg->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(cancel);
        return dlg->GetReturnCode();
    }

private:
    std::string& m_shown;
};

std::unique_ptr<JackReceiver> NewReceiver(const std::string& tag)
{
    auto r = std::make_unique<JackReceiver>("korvanel-viewcmds-" + tag + "-" + std::to_string(getpid()));
    for (int i = 0; i < 100 && midi_test::OutputDeviceOf(r->PortName()) < 0; ++i)
        std::this_thread::sleep_for(milliseconds(20));
    return r;
}

}  // namespace

TEST_F(ViewOnJack, TheChosenOutputIsKeptByNameWhenAnotherPortGoes)
{
    auto first = NewReceiver("first");
    auto second = NewReceiver("second");
    const int chosen = midi_test::OutputDeviceOf(second->PortName());
    ASSERT_GT(chosen, midi_test::OutputDeviceOf(first->PortName()));
    NewDocument();
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), ChooseOutput(chosen));
    EXPECT_EQ(korvanel::ProfileReadString("Korvanel", "OutDevName", ""), second->PortName());
    first.reset();  // the port before it goes: the number now names the next port
    for (int i = 0; i < 100 && midi_test::OutputDeviceOf(second->PortName()) == chosen; ++i)
        std::this_thread::sleep_for(milliseconds(20));
    NewDocument();
    EXPECT_EQ(korvanel::FindChosen(App().Devices().Output(), korvanel::MidiDeviceNames(true)).number,
              midi_test::OutputDeviceOf(second->PortName()));
    ASSERT_TRUE(OpenFile(ThreeNotes("byname.mid")));
    second->Take();
    PostCommand(ID_PLAY);
    EXPECT_TRUE(ProcessUntil([] { return !View()->m_bPlaying; }, seconds(6)));
    EXPECT_EQ(NoteOns(second->Take()).size(), 3u) << "played elsewhere";
}

TEST_F(ViewOnJack, AMissingOutputIsShownKeptAndNotPlayedElsewhere)
{
    auto gone = NewReceiver("gone");
    const int chosen = midi_test::OutputDeviceOf(gone->PortName());
    NewDocument();
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), ChooseOutput(chosen));
    const std::string name = gone->PortName();
    gone.reset();
    for (int i = 0; i < 100 && midi_test::OutputDeviceOf(name) >= 0; ++i) std::this_thread::sleep_for(milliseconds(20));
    NewDocument();
    NewDocument();  // a view that read the missing device has stored its settings
    EXPECT_EQ(korvanel::ProfileReadString("Korvanel", "OutDevName", ""), name) << "the choice is kept";
    EXPECT_EQ(korvanel::ProfileReadInt("Korvanel", "OutDevNum", -1), chosen) << "the number is not replaced";
    std::string shown;
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), LookAtOutput(shown));
    EXPECT_EQ(shown, name + " (見つかりません)");
    // Playing says so instead of playing on whatever has the number now.
    ASSERT_TRUE(OpenFile(ThreeNotes("missing.mid")));
    receiver_->Take();
    wxTEST_DIALOG(SendCommand(ID_PLAY),
                  ExpectErrorBox("演奏できません: MIDI設定で選んだMIDI出力 \"" + name +
                                 "\" がありません (取り外されたか、そのプログラムが終了しています)。"
                                 "もう一度起動するか、MIDI設定で別の出力を選んでください。"));
    EXPECT_FALSE(View()->m_bPlaying);
    ProcessEvents(milliseconds(300));
    EXPECT_TRUE(NoteOns(receiver_->Take()).empty());
}

TEST_F(ViewOnJack, ANumberPickedInPlaceOfTheStoredOneIsNotWritten)
{
    korvanel::ProfileWriteInt("Korvanel", "OutDevNum", 57);  // no such device now
    korvanel::ProfileWriteString("Korvanel", "OutDevName", "");
    korvanel::ProfileFlush();
    App().Devices().Load();  // as at start-up
    EXPECT_EQ(korvanel::FindChosen(App().Devices().Output(), korvanel::MidiDeviceNames(true)).number, 0);
    NewDocument();  // the view that used 0 for this run has stored its settings
    EXPECT_EQ(korvanel::ProfileReadInt("Korvanel", "OutDevNum", -1), 57);
}

TEST_F(ViewOnJack, ChoosingAnotherOutputMovesTheSharedOutput)
{
    // The shared output is open on the chosen device (a recording's through or the
    // on-screen keyboard opened it); another device is chosen in the settings.
    ASSERT_EQ(MIDIOutDirectOpen(nullptr, 0), 0u) << QuilmoLastError();
    MIDIOutDirectData(0x90, 60, 100);
    EXPECT_EQ(NoteOns(receiver_->WaitFor(1, seconds(2))).size(), 1u);
    auto other = NewReceiver("other");
    NewDocument();
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), ChooseOutput(midi_test::OutputDeviceOf(other->PortName())));
    receiver_->Take();
    MIDIOutDirectData(0x90, 62, 100);
    EXPECT_EQ(NoteOns(other->WaitFor(1, seconds(2))).size(), 1u) << "the shared output stayed on the old device";
    ProcessEvents(milliseconds(100));
    EXPECT_TRUE(NoteOns(receiver_->Take()).empty());
    MIDIOutDirectClose(0);
}

// The playback cursor, the time pane, pause and the start point, on a paused song moved
// to known times (the position call is exact then), read back from the screen.
namespace {

bool Dark(const wxImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() && image.GetRed(x, y) < 128;
}

// Dark pixels of a column between two rows.
int DarkInColumn(const wxImage& image, int x, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y) n += Dark(image, x, y);
    return n;
}

wxString TimePane()
{
    return Frame()->GetStatusBar()->GetStatusText(kTimePane);
}

}  // namespace

TEST_F(ViewOnJack, CursorStandsAtThePlayTimeAndThePictureIsTheSameAfterTheStop)
{
    // Three tracks, division 480 at 120 bpm: a quarter is 500 ms. Zoom 16: 16 pixels.
    ASSERT_TRUE(OpenFile(WriteTempFile("cursor.mid", MakeSong(480, {{60, 62, 64, 65, 67, 69}, {48, 50}, {72}}))));
    for (int i = 0; i < 4; ++i) PostCommand(ID_ZOOM_IN_X);
    ASSERT_EQ(View()->m_nZoomX, 16u);
    PaintNow();
    EXPECT_EQ(TimePane().utf8_string(), "0:02.9") << "the length, while nothing plays";
    const wxImage before = CanvasPixels();
    const korvanel::LaneSpan lanes = View()->Lanes();
    ASSERT_GT(lanes.bottom, lanes.top);

    PostCommand(ID_PLAY);
    ASSERT_TRUE(View()->m_bPlaying);
    PostCommand(ID_PAUSE);
    struct Row {
        uint32_t ms;
        int x;
        const char* pane;
    } rows[] = {{1250, 32, "0:01.2 / 0:02.9"}, {600, 16, "0:00.6 / 0:02.9"}, {2400, 64, "0:02.4 / 0:02.9"}};
    for (const Row& r : rows) {
        ASSERT_EQ(MCISeekMIDIFile(r.ms), 0u);
        ASSERT_TRUE(ProcessUntil([&] { return View()->Marks().cursorX == r.x; }, seconds(2))) << r.ms;
        EXPECT_EQ(TimePane().utf8_string(), r.pane);
        ProcessEvents(milliseconds(50));
        static_cast<CSongCanvas*>(View()->Canvas())->TakePaintLog();
        ProcessEvents(milliseconds(100));  // a few timer steps at the same position
        EXPECT_TRUE(static_cast<CSongCanvas*>(View()->Canvas())->TakePaintLog().empty()) << "no move, no paint";
        const wxImage now = CanvasPixels();
        // A line across every lane: dark all the way where the picture had white.
        EXPECT_EQ(DarkInColumn(now, r.x, lanes.top, lanes.bottom), lanes.bottom - lanes.top) << r.ms;
        EXPECT_LT(DarkInColumn(before, r.x, lanes.top, lanes.bottom), (lanes.bottom - lanes.top) / 4);
    }
    // A move repaints the strip left and the strip entered, from the picture kept.
    auto* canvas = static_cast<CSongCanvas*>(View()->Canvas());
    canvas->TakePaintLog();
    ASSERT_EQ(MCISeekMIDIFile(0), 0u);
    ASSERT_TRUE(ProcessUntil([&] { return View()->Marks().cursorX == 0; }, seconds(2)));
    ProcessEvents(milliseconds(50));
    int painted = 0;
    for (const auto& record : canvas->TakePaintLog()) {
        EXPECT_TRUE(record.fromKept);
        EXPECT_LE(record.area.right - record.area.left, 65) << "one box around both strips at most";
        painted += (record.area.right - record.area.left) * (record.area.bottom - record.area.top);
    }
    EXPECT_GT(painted, 0);

    // Resume and stop: the cursor goes, the picture is the one before play.
    PostCommand(ID_PAUSE);
    PostCommand(ID_PLAY);
    EXPECT_FALSE(View()->m_bPlaying);
    EXPECT_EQ(View()->Marks().cursorX, -1);
    EXPECT_EQ(TimePane().utf8_string(), "0:02.9");
    const wxImage after = CanvasPixels();
    ASSERT_EQ(after.GetSize(), before.GetSize());
    EXPECT_TRUE(
        std::equal(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3, after.GetData()))
        << "the picture after the stop differs from the one before play";
}

// A song of over 1000 minutes: its time pane widens while it plays, so that
// "elapsed / length" shows whole, and narrows again after the stop.
TEST_F(ViewOnJack, TheTimePaneShowsAVeryLongSongWhole)
{
    // One track: 60,000,000 ticks of rest at 480 a quarter and 120 a minute (1041:40.0).
    const std::vector<uint8_t> longSong = {'M', 'T', 'h', 'd', 0, 0, 0, 6,    0,    0,    0,    1,    0x01, 0xE0, 'M',
                                           'T', 'r', 'k', 0,   0, 0, 7, 0x9C, 0xCE, 0x8E, 0x00, 0xFF, 0x2F, 0x00};
    wxStatusBar* bar = Frame()->GetStatusBar();
    const int usual = bar->GetStatusWidth(kTimePane);
    ASSERT_TRUE(OpenFile(WriteTempFile("long.mid", longSong)));
    EXPECT_EQ(TimePane().utf8_string(), "1041:40.0");
    PostCommand(ID_PLAY);
    ASSERT_TRUE(View()->m_bPlaying);
    PostCommand(ID_PAUSE);
    ASSERT_EQ(MCISeekMIDIFile(61000000), 0u);
    ASSERT_TRUE(ProcessUntil([&] { return TimePane() == "1016:40.0 / 1041:40.0"; }, seconds(2))) << TimePane();
    EXPECT_GT(bar->GetStatusWidth(kTimePane), usual);
    EXPECT_GE(bar->GetStatusWidth(kTimePane), bar->GetTextExtent(TimePane()).GetWidth() + kTimePanePadding);
    PostCommand(ID_PAUSE);
    PostCommand(ID_PLAY);
    EXPECT_FALSE(View()->m_bPlaying);
    EXPECT_EQ(bar->GetStatusWidth(kTimePane), usual);
}

TEST_F(ViewOnJack, AClickOnALaneSetsTheStartPointTheNextPlayStartsThere)
{
    ASSERT_TRUE(OpenFile(WriteTempFile("start.mid", MakeSong(480, {{60, 62, 64, 65}}))));
    for (int i = 0; i < 4; ++i) PostCommand(ID_ZOOM_IN_X);
    PaintNow();
    const wxImage before = CanvasPixels();
    const korvanel::LaneSpan lanes = View()->Lanes();
    // A click on the third quarter of the lane (x 32 to 47).
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.m_x = 40;
    click.m_y = (lanes.top + lanes.bottom) / 2;
    View()->Canvas()->GetEventHandler()->ProcessEvent(click);
    ProcessEvents();
    EXPECT_EQ(View()->Marks().startX, 32);
    EXPECT_EQ(View()->StartMs(), 1000u);
    const wxImage marked = CanvasPixels();
    const int dashes = DarkInColumn(marked, 32, lanes.top, lanes.bottom);
    EXPECT_GT(dashes, (lanes.bottom - lanes.top) / 3) << "a dashed line";
    EXPECT_LT(dashes, lanes.bottom - lanes.top) << "dashed, not solid";
    // The mark keeps its quarter note through a zoom.
    PostCommand(ID_ZOOM_OUT_X);
    EXPECT_EQ(View()->Marks().startX, 16);
    EXPECT_GT(DarkInColumn(CanvasPixels(), 16, lanes.top, lanes.bottom), (lanes.bottom - lanes.top) / 3);
    PostCommand(ID_ZOOM_IN_X);
    EXPECT_EQ(View()->Marks().startX, 32);

    receiver_->Take();
    PostCommand(ID_PLAY);
    EXPECT_TRUE(ProcessUntil([] { return !View()->m_bPlaying; }, seconds(5)));
    const std::vector<Received> notes = NoteOns(receiver_->Take());
    ASSERT_EQ(notes.size(), 2u) << "the notes from the third quarter on";
    EXPECT_EQ(notes[0].bytes, (std::vector<uint8_t>{0x90, 64, 64}));
    EXPECT_EQ(notes[1].bytes, (std::vector<uint8_t>{0x90, 65, 64}));

    // Home: back to the beginning, and the mark goes.
    PostCommand(ID_START_HOME);
    EXPECT_EQ(View()->Marks().startX, -1);
    EXPECT_EQ(View()->StartMs(), 0u);
    const wxImage after = CanvasPixels();
    EXPECT_TRUE(
        std::equal(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3, after.GetData()));
}

namespace {

void Click(int x, int y, bool shift)
{
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.m_x = x;
    click.m_y = y;
    click.m_shiftDown = shift;
    View()->Canvas()->GetEventHandler()->ProcessEvent(click);
    ProcessEvents();
}

// The same pixels in rows top to bottom, from column left on.
bool SameRows(const wxImage& a, const wxImage& b, int top, int bottom, int left = 0)
{
    const int width = std::min(a.GetWidth(), b.GetWidth());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (a.GetData()[(y * a.GetWidth() + x) * 3 + c] != b.GetData()[(y * b.GetWidth() + x) * 3 + c])
                    return false;
    return true;
}

}  // namespace

TEST_F(ViewOnJack, AHeadingClickMutesItsTrackAndAShiftClickEndsTheLoop)
{
    ASSERT_TRUE(OpenFile(WriteTempFile("practice.mid", MakeSong(480, {{60, 62, 64, 65}, {72, 74, 76, 77}}))));
    for (int i = 0; i < 4; ++i) PostCommand(ID_ZOOM_IN_X);
    PaintNow();
    const wxImage before = CanvasPixels();
    const korvanel::LaneSpan lanes = View()->Lanes();
    const korvanel::PaintRect heading = korvanel::HeadingRow(1, View()->m_nLineHeight, View()->m_nZoomY, lanes);

    // The second track's heading: muted, struck through with its "M".
    Click(20, heading.top + 2, false);
    EXPECT_TRUE(View()->TrackMuted(1));
    EXPECT_FALSE(View()->TrackMuted(0));
    const wxImage muted = CanvasPixels();
    EXPECT_FALSE(SameRows(before, muted, heading.top, heading.bottom)) << "the heading is drawn marked";
    EXPECT_TRUE(SameRows(before, muted, 0, heading.top)) << "nothing else changes";

    // Shift+click on the lane at the third quarter: the loop's end point (tick 960).
    Click(40, (lanes.top + lanes.bottom) / 2, true);
    ASSERT_TRUE(View()->EndTick());
    EXPECT_EQ(*View()->EndTick(), 960u);
    EXPECT_EQ(View()->Marks().endX, 32);
    EXPECT_EQ(View()->Marks().startX, -1) << "the start point stays at the beginning";
    PostCommand(ID_LOOP);
    EXPECT_TRUE(View()->Looping());
    EXPECT_EQ(View()->Marks().loopFromX, 0);
    const wxImage looped = CanvasPixels();
    EXPECT_GT(DarkInColumn(looped, 32, lanes.top, lanes.bottom), (lanes.bottom - lanes.top) / 3) << "the end point";
    EXPECT_TRUE(Dark(looped, 16, lanes.top)) << "the loop's bar";
    // For a person to look at: the canvas, and the whole screen (the frame and its menus).
    if (const char* dir = std::getenv("KORVANEL_SCREENSHOT_DIR")) {
        looped.SaveFile(std::string(dir) + "/practice-loop-muted.png", wxBITMAP_TYPE_PNG);
        EXPECT_EQ(std::system(("import -window root '" + std::string(dir) + "/practice-window.png'").c_str()), 0);
    }

    // Played: the first two quarters of the first track only, again and again.
    receiver_->Take();
    PostCommand(ID_PLAY);
    std::vector<Received> heard;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
            return NoteOns(heard).size() >= 6;
        },
        seconds(8)));
    PostCommand(ID_PLAY);
    const std::vector<Received> notes = NoteOns(heard);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(notes[i].bytes, (std::vector<uint8_t>{0x90, uint8_t(i % 2 ? 62 : 60), 64})) << "note-on " << i;

    // Heard again: the heading as before (right of the end point, which crosses it).
    Click(20, heading.top + 2, false);
    EXPECT_FALSE(View()->TrackMuted(1));
    EXPECT_TRUE(SameRows(before, CanvasPixels(), heading.top, heading.bottom, 34));
}

TEST_F(ViewOnJack, TempoStepsThroughItsChoicesAndPanicStopsAndSilencesEveryChannel)
{
    ASSERT_TRUE(OpenFile(ThreeNotes("tempo.mid")));
    PostCommand(ID_TEMPO_FIRST);  // 50 %
    EXPECT_EQ(View()->TempoPercent(), 50u);
    PostCommand(ID_TEMPO_SLOWER);
    EXPECT_EQ(View()->TempoPercent(), 50u) << "the slowest stays";
    PostCommand(ID_TEMPO_FASTER);
    EXPECT_EQ(View()->TempoPercent(), 75u);
    for (int i = 0; i < 6; ++i) PostCommand(ID_TEMPO_FASTER);
    EXPECT_EQ(View()->TempoPercent(), 200u);
    PostCommand(ID_TEMPO_FIRST + 2);
    EXPECT_EQ(View()->TempoPercent(), 100u);

    receiver_->Take();
    PostCommand(ID_PLAY);
    std::vector<Received> heard;
    ASSERT_TRUE(HearFirstNote(heard));
    PostCommand(ID_PANIC);
    EXPECT_FALSE(View()->m_bPlaying) << "panic stops the song";
    EXPECT_EQ(MenuText(ID_PLAY), PlayText());
    ProcessUntil(
        [&] {
            for (Received& r : receiver_->Take()) heard.push_back(std::move(r));
            return false;
        },
        milliseconds(300));
    std::vector<bool> allOff(16);
    for (const Received& r : heard)
        if (r.bytes.size() == 3 && (r.bytes[0] & 0xF0) == 0xB0 && r.bytes[1] == 123) allOff[r.bytes[0] & 15] = true;
    for (unsigned ch = 0; ch < 16; ++ch) EXPECT_TRUE(allOff[ch]) << "all notes off on channel " << ch + 1;
}
