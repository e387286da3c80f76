// SPDX-License-Identifier: GPL-3.0-or-later
// The rhythm machine dialog, run modally under Xvfb with quilmo's direct output
// replaced by a recorder.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include "dialog_test_support.h"
#include "document/report.h"
#include "rhythm/RhythmDlg.h"
#include "rhythm/arrow_bar.h"

using dialog_test::RunModal;

namespace {

// Runs the real CRhythmDlg with the three functions of its output table replaced by recorders, so
// that what it would play is kept in g_calls. A test fills the dialog's string members, runs it
// with a driver that works the controls and ends it, then checks the result, the members and the
// recorded calls. Many events are handed straight to the controls; some tests use the simulated
// mouse and keyboard instead. The output table, g_calls and g_openResult are shared by the whole
// process, so the fixture resets them before each dialog and puts the table back afterwards.
struct Call {
    std::string what;  // "open", "song", "close"
    uint32_t word = 0;
    std::vector<DirectSongEvent> song;  // a copy of what "song" was given, up to its end
};

std::vector<Call> g_calls;
// What the recorded open returns. Zero is success; a test sets an error code to make opening fail,
// and may change it while the dialog runs.
uint32_t g_openResult = 0;

CRhythmDlg::Output Recorder()
{
    return {
        [](wxEvtHandler*, uint32_t word) -> uint32_t {
            g_calls.push_back({"open", word, {}});
            return g_openResult;
        },
        [](const DirectSongEvent* song) {
            Call call{"song", 0, {}};
            EXPECT_EQ(song, g_aRhythmSong) << "the song must be the static buffer";
            // Copied entry by entry, because the pointer leads to one static buffer that may hold
            // another song by the time a test reads the record.
            for (int i = 0; i < korvanel::kRhythmSongEntries; ++i) call.song.push_back(song[i]);
            g_calls.push_back(call);
        },
        [](uint32_t word) -> uint32_t {
            g_calls.push_back({"close", word, {}});
            return 0;
        },
    };
}

std::vector<std::string> Names(const std::vector<Call>& calls)
{
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.what);
    return names;
}

// The defaults lie inside the range of every bar, so a test overrides only the fields it is about.
struct Texts {
    const char* ch1 = "1";
    const char* ch2 = "1";
    const char* pitch1 = "56";
    const char* pitch2 = "50";
    const char* tempo = "120";
    const char* rhythm = "1";
};

// Holds one dialog between SetUp and TearDown. A test that needs several calls the pair itself,
// TearDown first: a second SetUp alone would save the recorder as the output to restore and lose
// hold of the earlier dialog.
class RhythmDialog : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_openResult = 0;
        saved_ = CRhythmDlg::s_output;
        // Replaced before the dialog is created, so that no call it makes can reach the real
        // output.
        CRhythmDlg::s_output = Recorder();
        dlg_ = new CRhythmDlg(nullptr);
    }
    void TearDown() override
    {
        // Destroy rather than delete, since wx may still have events pending for a top-level
        // window and can put off its deletion.
        dlg_->Destroy();
        CRhythmDlg::s_output = saved_;
    }

    // Sets the members only. The controls take these texts when the dialog opens, so this has to
    // come before RunModal.
    void Fill(const Texts& t)
    {
        dlg_->m_strCh1 = t.ch1;
        dlg_->m_strCh2 = t.ch2;
        dlg_->m_strPitch1 = t.pitch1;
        dlg_->m_strPitch2 = t.pitch2;
        dlg_->m_strTempo = t.tempo;
        dlg_->m_strRhythm = t.rhythm;
    }
    std::string Shown(int id) const { return dlg_->Text(id)->GetLabel().utf8_string(); }
    // The dialog closes the output on each of the two events, so one press adds two "close"
    // records.
    void Press(int bar, wxEventType type) const
    {
        dlg_->Bar(bar)->SendScroll(type);
        dlg_->Bar(bar)->SendScroll(wxEVT_SCROLL_CHANGED);  // the release that ends every press
    }
    // The event goes straight to the button's handler and is dealt with before this returns; no
    // pointer is involved. The id must belong to a window of the dialog, as the lookup is used
    // unchecked.
    void Click(int id) const
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dlg_->FindWindow(id));
        dlg_->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }
    // Delivers the key to the dialog itself, whichever control has the focus, and returns once it
    // is handled.
    void Key(int code) const
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.SetEventObject(dlg_);
        dlg_->ProcessWindowEvent(key);
    }

    CRhythmDlg* dlg_ = nullptr;
    CRhythmDlg::Output saved_{};
};

}  // namespace

TEST_F(RhythmDialog, OpensWithTheTextsAndPatternItWasGiven)
{
    // The number at the front of the text picks the pattern, counted from 1: "4:6/8" gives index
    // 3. A text without a number falls back to the first, and a number beyond the five patterns
    // selects nothing.
    const struct {
        const char* rhythm;
        int selection;
    } cases[] = {{"4:6/8", 3}, {"", 0}, {"a", 0}, {"7", wxNOT_FOUND}, {"1", 0}, {"3:スイング", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rhythm);
        TearDown();
        SetUp();
        Texts t;
        t.ch1 = "16";
        t.ch2 = "3";
        t.pitch1 = "76";
        t.pitch2 = "abc";
        t.tempo = "300";
        t.rhythm = c.rhythm;
        Fill(t);
        RunModal(*dlg_, [&] {
            EXPECT_EQ(Shown(CRhythmDlg::IDC_CH1), "16");
            EXPECT_EQ(Shown(CRhythmDlg::IDC_CH2), "3");
            EXPECT_EQ(Shown(CRhythmDlg::IDC_PITCH1), "76");
            EXPECT_EQ(Shown(CRhythmDlg::IDC_PITCH2), "abc");
            EXPECT_EQ(Shown(CRhythmDlg::IDC_TEMPO), "300");                        // shown as given ...
            // The bar cuts 300 to the top of its range, and the 0 read from "abc" is raised to the
            // pitch bar's lowest value, 20.
            EXPECT_EQ(dlg_->Bar(CRhythmDlg::IDC_TEMPO_BAR)->GetScrollPos(), 180);  // ... the bar confines it
            EXPECT_EQ(dlg_->Bar(CRhythmDlg::IDC_PITCH2_BAR)->GetScrollPos(), 20);  // "abc" is 0
            EXPECT_EQ(dlg_->Bar(CRhythmDlg::IDC_CH1_BAR)->GetScrollPos(), 16);
            EXPECT_FALSE(dlg_->Text(CRhythmDlg::IDC_RHYTHM)->IsShown());
            wxChoice* list = dlg_->PatternList();
            // A failed ASSERT here leaves only the lambda, so the Escape below is not sent and
            // RunModal's timer has to end the dialog.
            ASSERT_EQ(list->GetCount(), 5u);
            const char* names[] = {"1:マーチ", "2:ワルツ", "3:スイング", "4:6/8", "5:4/4"};
            for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(list->GetString(i).utf8_string(), names[i]);
            EXPECT_EQ(list->GetSelection(), c.selection);
            Key(WXK_ESCAPE);
        });
        // One open when the dialog comes up and one close when it ends, both with the same word.
        EXPECT_EQ(Names(g_calls), (std::vector<std::string>{"open", "close"}));
        EXPECT_EQ(g_calls[0].word, 0x30000u);
        EXPECT_EQ(g_calls[1].word, 0x30000u);
    }
}

TEST_F(RhythmDialog, ArrowsStepClampAndShowTheValueBeforeTheBarConfinesIt)
{
    Texts t;
    t.tempo = "40";
    t.pitch1 = "20";
    t.ch1 = "16";
    t.ch2 = "1";
    t.pitch2 = "100";
    Fill(t);
    RunModal(*dlg_, [&] {
        using D = CRhythmDlg;
        // The rows share one dialog, so each starts from the value the row before left: the second
        // tempo row steps from 40, and the page row finds channel 2 at "2". In these rows tempo
        // and pitch pass their lower limit by one while held; the upper limits and the channels
        // hold at once.
        const struct {
            int bar, text;
            wxEventType type;
            const char* held;      // while the arrow is held
            const char* released;  // after the end of scroll
        } steps[] = {
            {D::IDC_TEMPO_BAR, D::IDC_TEMPO, wxEVT_SCROLL_LINEDOWN, "39", "40"},
            {D::IDC_TEMPO_BAR, D::IDC_TEMPO, wxEVT_SCROLL_LINEUP, "41", "41"},
            {D::IDC_PITCH1_BAR, D::IDC_PITCH1, wxEVT_SCROLL_LINEDOWN, "19", "20"},
            {D::IDC_PITCH2_BAR, D::IDC_PITCH2, wxEVT_SCROLL_LINEUP, "100", "100"},
            {D::IDC_CH1_BAR, D::IDC_CH1, wxEVT_SCROLL_LINEUP, "16", "16"},
            {D::IDC_CH2_BAR, D::IDC_CH2, wxEVT_SCROLL_LINEDOWN, "1", "1"},
            {D::IDC_CH2_BAR, D::IDC_CH2, wxEVT_SCROLL_LINEUP, "2", "2"},
            {D::IDC_CH2_BAR, D::IDC_CH2, wxEVT_SCROLL_PAGEUP, "2", "2"},  // pages do not step
        };
        for (const auto& s : steps) {
            // Counts all recorded calls so far, not just the closes. The step and the release must
            // add one each.
            size_t closes = g_calls.size();
            dlg_->Bar(s.bar)->SendScroll(s.type);
            EXPECT_EQ(Shown(s.text), s.held) << s.bar;
            dlg_->Bar(s.bar)->SendScroll(wxEVT_SCROLL_CHANGED);
            EXPECT_EQ(Shown(s.text), s.released) << s.bar;
            EXPECT_EQ(g_calls.size(), closes + 2) << "every notification closes the output";
        }
        // At the top of the tempo range the text never passes 180.
        for (int i = 0; i < 200; ++i) Press(D::IDC_TEMPO_BAR, wxEVT_SCROLL_LINEUP);
        // The rows above leave the tempo at 41, so 139 presses reach 180 and the other 61 push
        // against the limit.
        EXPECT_EQ(Shown(D::IDC_TEMPO), "180");
        Key(WXK_ESCAPE);
    });
}

TEST_F(RhythmDialog, ArrowBarRespondsToTheMouse)
{
    Fill(Texts{});
    std::vector<std::string> tempos;
    RunModal(*dlg_, [&] {
        CArrowBar* bar = dlg_->Bar(CRhythmDlg::IDC_TEMPO_BAR);
        // Screen coordinates mean nothing until the bar is really on screen, so this wait comes
        // before the rectangle is read.
        ASSERT_TRUE(dialog_test::PumpUntil([bar] { return bar->IsShownOnScreen(); })) << "the bar never showed";
        const wxRect r = bar->GetScreenRect();
        wxUIActionSimulator sim;
        // A click in the upper half steps up and one in the lower half steps down. The second
        // click below follows another on the same arrow, so it also shows that the press before it
        // had ended.
        for (int y : {r.y + r.height / 4, r.y + 3 * r.height / 4, r.y + 3 * r.height / 4}) {
            const std::string before = Shown(CRhythmDlg::IDC_TEMPO);
            sim.MouseMove(r.x + r.width / 2, y);
            sim.MouseClick();
            // Each click must step the tempo, and the press must end (the capture let go)
            // before the next one: wait on both rather than for a fixed time.
            EXPECT_TRUE(dialog_test::PumpUntil([&] {
                return Shown(CRhythmDlg::IDC_TEMPO) != before && !bar->HasCapture();
            })) << "the click at y "
                << y << " did nothing";
            tempos.push_back(Shown(CRhythmDlg::IDC_TEMPO));
        }
        Key(WXK_ESCAPE);
    });
    // From the default 120: up to 121, then down twice.
    EXPECT_EQ(tempos, (std::vector<std::string>{"121", "120", "119"}));
}

TEST_F(RhythmDialog, StartBuildsTheSongFromTheTextsDisablesItselfAndAnArrowStopsIt)
{
    Texts t;
    t.tempo = "70";
    t.ch1 = "16";
    t.pitch1 = "60";
    t.ch2 = "2";
    t.pitch2 = "40";
    t.rhythm = "2:ワルツ";
    Fill(t);
    RunModal(*dlg_, [&] {
        wxWindow* start = dlg_->FindWindow(CRhythmDlg::IDC_START);
        EXPECT_TRUE(start->IsEnabled());
        Click(CRhythmDlg::IDC_START);
        EXPECT_FALSE(start->IsEnabled());
        ASSERT_EQ(Names(g_calls), (std::vector<std::string>{"open", "song"}));
        const std::vector<DirectSongEvent>& song = g_calls[1].song;
        EXPECT_EQ(song[0].dwTime, 0u);
        // Read from the low byte up: 9F is a note-on for channel 16, 3C is note 60, 70 is the
        // accent's velocity.
        EXPECT_EQ(song[0].dwMsg, 0x00703C9Fu);  // accent: channel 16, note 60
        // Beat i sounds at entry 2i, so this is beat 1, at 60000 / 70 = 857 ms. Its velocity 60
        // hex is lower than the accent's 70.
        EXPECT_EQ(song[2].dwTime, 857u);
        EXPECT_EQ(song[2].dwMsg, 0x00602891u);  // channel 2, note 40
        EXPECT_EQ(song[6].dwMsg, 0x00703C9Fu);  // beat 3 starts the next waltz bar
        // The OR is zero only if all four words are, so a song that ran on past entry 199 would
        // fail here.
        EXPECT_EQ(song[200].dwMsg | song[200].dwTime | song[201].dwMsg | song[201].dwTime, 0u);

        Press(CRhythmDlg::IDC_CH1_BAR, wxEVT_SCROLL_LINEDOWN);
        // Index 2 is the first call after "open" and "song", so the arrow itself stopped the
        // rhythm.
        EXPECT_EQ(g_calls[2].what, "close");
        EXPECT_FALSE(start->IsEnabled()) << "Start stays disabled until the dialog is reopened";
        Key(WXK_ESCAPE);
    });
}

TEST_F(RhythmDialog, StartWithNoPatternSelectedUsesTheFirst)
{
    Texts t;
    t.rhythm = "7";
    t.tempo = "0";  // cannot divide the minute: taken as 1
    Fill(t);
    RunModal(*dlg_, [&] {
        EXPECT_EQ(dlg_->PatternList()->GetSelection(), wxNOT_FOUND);
        Click(CRhythmDlg::IDC_START);
        Key(WXK_ESCAPE);
    });
    // Asserted because the next line indexes the second record, which should be the song.
    ASSERT_GE(g_calls.size(), 2u);
    const std::vector<DirectSongEvent>& song = g_calls[1].song;
    // A tempo of 1 makes a beat last the whole minute, 60000 ms.
    EXPECT_EQ(song[2].dwTime, 60000u);
    EXPECT_EQ(song[2].dwMsg, 0x00603290u);  // march: beat 1 unaccented
    // Entry 4 is beat 2. The accent is back after two beats, with pitch 38 hex = 56 in place of 32
    // hex = 50.
    EXPECT_EQ(song[4].dwMsg, 0x00703890u);
    EXPECT_EQ(dlg_->m_strRhythm, "7") << "nothing was chosen: the stored value stays";
}

namespace {
// How a dialog is ended, and what each way returns and hands back.
struct Ending {
    const char* name;
    // The same ways of ending give kEndOk (1), kEndStop (0) and kEndCancel (2) in the other tests.
    int result;
    bool valuesBack;  // the five value texts go into their members
};
}  // namespace

// Each Ending is a test of its own, so GoogleTest makes a fresh dialog for it and no SetUp by hand
// is needed.
class RhythmEndings : public RhythmDialog, public testing::WithParamInterface<Ending> {};

TEST_P(RhythmEndings, ReturnWhatEachWayOfEndingGives)
{
    const Ending& e = GetParam();
    Fill(Texts{});
    std::string how = e.name;
    int result = RunModal(*dlg_, [&] {
        // These changes set the controls apart from the members, tempo 121 against 120 and second
        // pitch 49 against 50, so the checks below can tell whether the texts were handed back.
        Press(CRhythmDlg::IDC_TEMPO_BAR, wxEVT_SCROLL_LINEUP);
        Press(CRhythmDlg::IDC_PITCH2_BAR, wxEVT_SCROLL_LINEDOWN);
        // SetSelection sends no choice event, so the pattern can come back only if the dialog
        // reads the list itself.
        dlg_->PatternList()->SetSelection(4);
        if (how == "enter") Key(WXK_RETURN);
        if (how == "ok-command") {
            // The OK command arrives as a menu event, without a key or a button click.
            wxCommandEvent ok(wxEVT_MENU, wxID_OK);
            dlg_->ProcessWindowEvent(ok);
        }
        if (how == "stop") Click(CRhythmDlg::IDC_STOP);
        if (how == "escape") Key(WXK_ESCAPE);
        // Asks the dialog to close as its window frame would; it must end like Escape.
        if (how == "close-box") dlg_->Close();
    });
    EXPECT_EQ(result, e.result);
    EXPECT_EQ(dlg_->m_strTempo, e.valuesBack ? "121" : "120");
    EXPECT_EQ(dlg_->m_strPitch2, e.valuesBack ? "49" : "50");
    EXPECT_EQ(dlg_->m_strCh1, "1");
    EXPECT_EQ(dlg_->m_strRhythm, "5:4/4") << "the pattern comes back however the dialog ends";
    EXPECT_EQ(g_calls.back().what, "close");
}

INSTANTIATE_TEST_SUITE_P(Ways, RhythmEndings,
                         testing::Values(Ending{"enter", 1, true}, Ending{"ok-command", 1, true},
                                         Ending{"stop", 0, false}, Ending{"escape", 2, false},
                                         Ending{"close-box", 2, false}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "close-box" becomes "close_box".
                             std::string name = info.param.name;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

TEST_F(RhythmDialog, EnterPressesAFocusedPushButtonInsteadOfOk)
{
    Fill(Texts{});
    int result = RunModal(*dlg_, [&] {
        dlg_->FindWindow(CRhythmDlg::IDC_STOP)->SetFocus();
        // Lets the focus change take effect before the key is sent, since the handling of Enter
        // depends on it.
        dialog_test::Pump(100);
        // With a push button focused, Enter is left to the button.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        // Built here rather than by Key(), because the event is needed afterwards: GetSkipped
        // tells that the dialog passed it on.
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(dlg_);
        dlg_->ProcessWindowEvent(key);
        EXPECT_TRUE(key.GetSkipped());
        EXPECT_TRUE(dlg_->IsModal());
        // Enter did not end the dialog, so the driver still has to.
        Key(WXK_ESCAPE);
    });
    EXPECT_EQ(result, CRhythmDlg::kEndCancel);
}

TEST_F(RhythmDialog, RealKeysEndIt)
{
    const struct {
        int key;
        int result;
    } cases[] = {{WXK_RETURN, CRhythmDlg::kEndOk}, {WXK_ESCAPE, CRhythmDlg::kEndCancel}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Fill(Texts{});
        int result = RunModal(*dlg_, [&] {
            dialog_test::Pump(300);
            // Xvfb without a window manager gives the keyboard to the window under the pointer.
            wxRect r = dlg_->PatternList()->GetScreenRect();
            wxUIActionSimulator sim;
            // A point just below the pattern list. The pointer only moves there and nothing is
            // clicked, so no control is changed.
            sim.MouseMove(r.GetLeft() + 5, r.GetBottom() + 10);
            dialog_test::Pump(100);
            sim.Char(c.key);
            // The simulated key comes back through the event queue, so it has to be pumped before
            // the driver returns.
            dialog_test::Pump(200);
        });
        EXPECT_EQ(result, c.result) << c.key;
    }
}

TEST_F(RhythmDialog, AFailedOpenSaysWhyAndTheDialogIsStillSetUp)
{
    std::vector<std::string> errors;
    // The reporter writes to the local vector by reference, so the saved one must be put back
    // before this test returns. A failed ASSERT inside a driver leaves only the driver and does
    // not skip that.
    const korvanel::ErrorReporter saved =
        korvanel::SetErrorReporter([&errors](const std::string& text) { errors.push_back(text); });
    // Set before the dialog runs, so that the open made as it comes up already fails.
    g_openResult = MMSYSERR_NODRIVER;
    std::string why;
    midiGetErrorText(MMSYSERR_NODRIVER, why);
    const std::string text = "リズムマシンの出力デバイスを開けません: " + why;
    Texts t;
    t.tempo = "150";
    t.rhythm = "3:スイング";
    Fill(t);
    int result = RunModal(*dlg_, [&] {
        dialog_test::Pump(50);
        EXPECT_EQ(errors, std::vector<std::string>{text}) << "said once the dialog shows";
        EXPECT_EQ(Shown(CRhythmDlg::IDC_TEMPO), "150");
        EXPECT_EQ(dlg_->PatternList()->GetCount(), 5u);
        EXPECT_EQ(dlg_->PatternList()->GetSelection(), 2);
        EXPECT_EQ(dlg_->Bar(CRhythmDlg::IDC_TEMPO_BAR)->GetScrollMax(), 180);
        EXPECT_EQ(dlg_->Bar(CRhythmDlg::IDC_TEMPO_BAR)->GetScrollPos(), 150);
        // Start tries again and says why while the output still fails.
        Click(CRhythmDlg::IDC_START);
        // The first error came from opening the dialog, the second from this click. Start stays
        // enabled so that it can be tried again.
        EXPECT_EQ(errors.size(), 2u);
        EXPECT_TRUE(dlg_->FindWindow(CRhythmDlg::IDC_START)->IsEnabled());
        // The recorder reads this at each call, so the next open succeeds within the same run of
        // the dialog.
        g_openResult = 0;
        Click(CRhythmDlg::IDC_START);
        EXPECT_FALSE(dlg_->FindWindow(CRhythmDlg::IDC_START)->IsEnabled());
        wxCommandEvent ok(wxEVT_MENU, wxID_OK);
        dlg_->ProcessWindowEvent(ok);
    });
    korvanel::SetErrorReporter(saved);
    EXPECT_EQ(result, CRhythmDlg::kEndOk);
    // The three opens are the one at the start, the failed click and the click that worked. Only
    // the last is followed by a song.
    EXPECT_EQ(Names(g_calls), (std::vector<std::string>{"open", "open", "open", "song", "close"}));
    EXPECT_EQ(dlg_->m_strTempo, "150");
    EXPECT_EQ(dlg_->m_strRhythm, "3:スイング");
}

// Start clicked with the real mouse: the focus goes to Stop, so Esc still ends it.
TEST_F(RhythmDialog, AfterStartTheFocusIsOnStopAndEscEndsIt)
{
    Fill(Texts{});
    int result = RunModal(*dlg_, [&] {
        dialog_test::Pump(300);
        wxWindow* start = dlg_->FindWindow(CRhythmDlg::IDC_START);
        const wxRect r = start->GetScreenRect();
        wxUIActionSimulator sim;
        sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        dialog_test::Pump(100);
        sim.MouseClick();
        // Waits up to about 2 s (100 rounds of 20 ms), but goes on as soon as the click has taken
        // effect.
        for (int i = 0; i < 100 && start->IsEnabled(); ++i) dialog_test::Pump(20);
        ASSERT_FALSE(start->IsEnabled());
        // Start has just been disabled, and a disabled control cannot take keys, so the focus must
        // have moved for the real Escape to arrive.
        EXPECT_EQ(wxWindow::FindFocus(), dlg_->FindWindow(CRhythmDlg::IDC_STOP));
        sim.Char(WXK_ESCAPE);
        for (int i = 0; i < 100 && dlg_->IsModal(); ++i) dialog_test::Pump(20);
        if (dlg_->IsModal()) Key(WXK_ESCAPE);  // do not leave it open
    });
    EXPECT_EQ(result, CRhythmDlg::kEndCancel);
}

// quilmo tells the dialog when the output goes away under a playing rhythm: it stops,
// says why, and Start opens the output again and plays.
TEST_F(RhythmDialog, AnOutputThatGoesAwayStopsTheRhythmSaysWhyAndStartPlaysAgain)
{
    std::vector<std::string> errors;
    const korvanel::ErrorReporter saved =
        korvanel::SetErrorReporter([&errors](const std::string& text) { errors.push_back(text); });
    Fill(Texts{});
    RunModal(*dlg_, [&] {
        dialog_test::Pump(50);
        Click(CRhythmDlg::IDC_START);
        ASSERT_FALSE(dlg_->FindWindow(CRhythmDlg::IDC_START)->IsEnabled());
        // Made with new because wxQueueEvent takes ownership; it must not be used or deleted here
        // once queued.
        auto* lost = new wxThreadEvent(EVT_MCINOTIFY);
        lost->SetInt(MCI_NOTIFY_FAILURE);
        lost->SetString("The JACK server has stopped.");
        wxQueueEvent(dlg_, lost);  // as from the player's thread
        dialog_test::Pump(50);
        EXPECT_EQ(errors, std::vector<std::string>{"リズムを止めました: The JACK server has stopped."});
        EXPECT_EQ(Names(g_calls), (std::vector<std::string>{"open", "song", "close"}));
        EXPECT_TRUE(dlg_->FindWindow(CRhythmDlg::IDC_START)->IsEnabled());
        Click(CRhythmDlg::IDC_START);
        // The first Start used the output opened with the dialog. After the loss, Start has to
        // open it again before handing over the song.
        EXPECT_EQ(Names(g_calls), (std::vector<std::string>{"open", "song", "close", "open", "song"}));
        EXPECT_FALSE(dlg_->FindWindow(CRhythmDlg::IDC_START)->IsEnabled());
        wxCommandEvent ok(wxEVT_MENU, wxID_OK);
        dlg_->ProcessWindowEvent(ok);
    });
    korvanel::SetErrorReporter(saved);
}

// Answered by wxTEST_DIALOG, the dialog is driven without a modal loop of its own.
namespace {
// wxTEST_DIALOG calls OnInvoked in place of the modal loop, and what it returns becomes the result
// of ShowModal.
class DriveModeless : public wxExpectModalBase<CRhythmDlg, DriveModeless> {
protected:
    int OnInvoked(CRhythmDlg* dlg) const override
    {
        // Show alone must set the dialog up: the selection is checked at once, with no events run
        // in between.
        dlg->Show();
        EXPECT_EQ(dlg->PatternList()->GetSelection(), 3);
        dlg->Bar(CRhythmDlg::IDC_TEMPO_BAR)->SendScroll(wxEVT_SCROLL_LINEUP);
        wxCommandEvent stop(wxEVT_BUTTON, CRhythmDlg::IDC_STOP);
        dlg->FindWindow(CRhythmDlg::IDC_STOP)->GetEventHandler()->ProcessEvent(stop);
        // With no modal loop to leave, ending the dialog shows as its being hidden, and the result
        // is read from its return code.
        EXPECT_FALSE(dlg->IsShown());
        return dlg->GetReturnCode();
    }
};
}  // namespace

TEST_F(RhythmDialog, CanBeDrivenWithoutAModalLoop)
{
    Texts t;
    t.rhythm = "4:6/8";
    Fill(t);
    // None of the dialog's own results, so a hook that was not called would show in the check
    // below.
    int result = -1;
    wxTEST_DIALOG(result = dlg_->ShowModal(), DriveModeless());
    EXPECT_EQ(result, CRhythmDlg::kEndStop);
    EXPECT_EQ(dlg_->m_strRhythm, "4:6/8");
    // The arrow step to 121 is dropped, because Stop does not hand the texts back.
    EXPECT_EQ(dlg_->m_strTempo, "120");
    // The first close answers the arrow event; the other two follow the Stop click.
    EXPECT_EQ(Names(g_calls), (std::vector<std::string>{"open", "close", "close", "close"}));
}

// KORVANEL_DIALOG_PAUSE_MS=N keeps the dialog on screen for a screenshot.
TEST_F(RhythmDialog, StaysOnScreenWhenAskedTo)
{
    const char* pause = std::getenv("KORVANEL_DIALOG_PAUSE_MS");
    if (!pause) GTEST_SKIP() << "set KORVANEL_DIALOG_PAUSE_MS to look at the dialog";
    Fill(Texts{});
    RunModal(*dlg_, [&] {
        // A text that is not a number counts as 0 and closes the dialog at once. The pause must
        // stay below 20000, or RunModal's timer ends the dialog and fails the test.
        dialog_test::Pump(std::atoi(pause));
        Key(WXK_ESCAPE);
    });
}
