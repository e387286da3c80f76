// SPDX-License-Identifier: GPL-3.0-or-later
// The view's commands through the real frame and menu, under Xvfb: the settings read
// at initial update, the keyboard check mark, the rhythm machine and MIDI settings
// dialogs with their copy-in and copy-out rules.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "app/KorvanelApp.h"
#include "resource/ids.h"
#include "midiset/MIDISetDlg.h"
#include "platform/device_choice.h"
#include "platform/device_list.h"
#include "platform/midi.h"
#include "platform/profile.h"
#include "rhythm/RhythmDlg.h"
#include "rhythm/arrow_bar.h"
#include "tests/gui/harness.h"
#include "app/MainFrame.h"
#include "document/KorvanelDoc.h"
#include "view/KorvanelView.h"

using namespace korvanel::test;

namespace {

constexpr const char* kSection = "Korvanel";

int g_songs = 0;  // songs handed to the direct output by Start
// Replaces the dialog's output functions so that Start opens no real device. The middle function
// does nothing with the song except count it in g_songs, which lets a test prove that Start was
// pressed exactly once.
const CRhythmDlg::Output kQuietOutput = {
    [](wxEvtHandler*, uint32_t) -> uint32_t { return 0; },
    [](const DirectSongEvent*) { ++g_songs; },
    [](uint32_t) -> uint32_t { return 0; },
};

// A name's position is its device number. The first name sorts last alphabetically, so a list that
// sorted its entries would fail the check in WorkMidiSet.
const std::vector<std::string> kFakeIn = {"Zeta Keyboard", "Alpha In", "Beta In"};
const std::vector<std::string> kFakeOut = {"built-in synthesizer", "Alpha Out"};
// Numbers run from 0 to size - 1. Past the end, the function returns the error code and leaves
// name as it was.
MMRESULT FakeName(const std::vector<std::string>& list, uint32_t id, std::string& name)
{
    if (id >= list.size()) return MMSYSERR_BADDEVICEID;
    name = list[id];
    return MMSYSERR_NOERROR;
}
const CMIDISetDlg::Devices kFakeDevices = {
    [] { return uint32_t(kFakeIn.size()); },
    [](uint32_t id, std::string& name) { return FakeName(kFakeIn, id, name); },
    [] { return uint32_t(kFakeOut.size()); },
    [](uint32_t id, std::string& name) { return FakeName(kFakeOut, id, name); },
};

// The output and device tables are static members shared by every dialog, so the fixture swaps
// them before each test and puts the old ones back afterwards. The stored settings are not reset
// here: a test that depends on a setting has to write or delete it first.
class ViewCommands : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartApp());
        savedOutput_ = CRhythmDlg::s_output;
        savedDevices_ = CMIDISetDlg::s_devices;
        CRhythmDlg::s_output = kQuietOutput;
        CMIDISetDlg::s_devices = kFakeDevices;
        g_songs = 0;
    }
    void TearDown() override
    {
        CRhythmDlg::s_output = savedOutput_;
        CMIDISetDlg::s_devices = savedDevices_;
    }
    // A new document: its initial update reads the settings again.
    void NewDocument() { PostCommand(wxID_NEW); }

    CRhythmDlg::Output savedOutput_{};
    CMIDISetDlg::Devices savedDevices_{};
};

std::string Stored(const char* key)
{
    return korvanel::ProfileReadString(kSection, key, "<absent>");
}

korvanel::ChosenDevices& Devices()
{
    return App().Devices();
}

}  // namespace

TEST_F(ViewCommands, WithNoStoredSettingsTheDefaultsApply)
{
    korvanel::Profile().DeleteGroup("/Korvanel");
    NewDocument();
    CKorvanelView* v = View();
    EXPECT_EQ(v->m_strCh1, "1");
    EXPECT_EQ(v->m_strCh2, "1");
    EXPECT_EQ(v->m_strPitch1, "56");
    EXPECT_EQ(v->m_strPitch2, "50");
    EXPECT_EQ(v->m_strTempo, "120");
    EXPECT_EQ(v->m_strRhythm, "1");
    EXPECT_TRUE(v->m_bThrough);
    // The devices are the application's, read from the profile at start-up.
    Devices().Load();
    EXPECT_EQ(Devices().Input(), (korvanel::ChosenDevice{0, ""}));
    EXPECT_EQ(Devices().Output(), (korvanel::ChosenDevice{0, ""}));
}

// A stored number without a name (a profile from before names were kept) that no device
// has now opens device 0.
TEST_F(ViewCommands, StoredDeviceNumbersAreCheckedAgainstTheDeviceCounts)
{
    const long in = midiInGetNumDevs();
    const long out = midiOutGetNumDevs();  // at least the built-in synthesizer
    ASSERT_GE(out, 1);
    const struct {
        long stored;
        long count;
        int read;
    } cases[] = {
        {in, in, 0},
        {in + 1, in, 0},
        {-1, in, 0},
        {4294967295L, in, 0},
        {out, out, 0},
        {-1, out, 0},
        {out - 1, out, int(out - 1)},
    };
    korvanel::Profile().DeleteGroup("/Korvanel");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const bool output = i >= 4;
        korvanel::ProfileWriteInt(kSection, output ? "OutDevNum" : "InDevNum", c.stored);
        Devices().Load();
        const korvanel::ChosenDevice& chosen = output ? Devices().Output() : Devices().Input();
        EXPECT_EQ(korvanel::FindChosen(chosen, korvanel::MidiDeviceNames(output)).number, c.read)
            << (output ? "OutDevNum " : "InDevNum ") << c.stored;
    }
}

TEST_F(ViewCommands, KeyboardCheckMarkFollowsTheCommand)
{
    ASSERT_FALSE(View()->m_bKeyboard);
    EXPECT_FALSE(MenuChecked(ID_KEYBOARD));
    PostCommand(ID_KEYBOARD);
    EXPECT_TRUE(View()->m_bKeyboard);
    EXPECT_TRUE(MenuChecked(ID_KEYBOARD));
    PostCommand(ID_KEYBOARD);
    EXPECT_FALSE(View()->m_bKeyboard);
    EXPECT_FALSE(MenuChecked(ID_KEYBOARD));
}

namespace {

// Works the rhythm dialog the view opens: checks what it was given, presses the upper
// tempo arrow, picks the waltz and ends it as asked.
class WorkRhythm : public wxExpectModalBase<CRhythmDlg, WorkRhythm> {
public:
    explicit WorkRhythm(std::string how) : m_how(std::move(how)) {}

protected:
    // The modal hook calls this in place of the dialog's own modal loop, and the value returned
    // becomes the result of ShowModal that the view acts on.
    int OnInvoked(CRhythmDlg* dlg) const override
    {
        // The hook bypasses the normal showing of the dialog. Without this call, the final check
        // that the dialog is hidden would pass even if nothing had closed it.
        dlg->Show();
        EXPECT_EQ(dlg->GetParent(), static_cast<wxWindow*>(View()->Canvas()));
        EXPECT_EQ(dlg->Text(CRhythmDlg::IDC_TEMPO)->GetLabel(), "300");
        EXPECT_EQ(dlg->Text(CRhythmDlg::IDC_CH1)->GetLabel(), "16");
        EXPECT_EQ(dlg->PatternList()->GetSelection(), 3);  // "4:6/8"
        CArrowBar* tempo = dlg->Bar(CRhythmDlg::IDC_TEMPO_BAR);
        // The label starts at the 300 it was given, yet one step lands on 180, so the new text is
        // not simply the old one plus a step.
        tempo->SendScroll(wxEVT_SCROLL_LINEUP);
        tempo->SendScroll(wxEVT_SCROLL_CHANGED);
        EXPECT_EQ(dlg->Text(CRhythmDlg::IDC_TEMPO)->GetLabel(), "180");
        // Patterns carry a number one higher than their list index: index 1 is "2:ワルツ", just as
        // index 3 above is "4:6/8".
        dlg->PatternList()->SetSelection(1);
        wxCommandEvent start(wxEVT_BUTTON, CRhythmDlg::IDC_START);
        dlg->FindWindow(CRhythmDlg::IDC_START)->GetEventHandler()->ProcessEvent(start);
        EXPECT_FALSE(dlg->FindWindow(CRhythmDlg::IDC_START)->IsEnabled());
        if (m_how == "ok") {
            // Stop has the focus after Start (Enter would press it): the OK command.
            wxCommandEvent ok(wxEVT_MENU, wxID_OK);
            dlg->ProcessWindowEvent(ok);
        } else if (m_how == "stop") {
            wxCommandEvent stop(wxEVT_BUTTON, CRhythmDlg::IDC_STOP);
            dlg->FindWindow(CRhythmDlg::IDC_STOP)->GetEventHandler()->ProcessEvent(stop);
        } else {
            dlg->Close();
        }
        EXPECT_FALSE(dlg->IsShown());
        return dlg->GetReturnCode();
    }

private:
    std::string m_how;
};

}  // namespace

// Tempo and pattern follow different rules. Only OK brings back the new tempo of 180, and the
// other two endings keep 300, but the pattern picked in the dialog returns in all three cases.
TEST_F(ViewCommands, RhythmDialogGetsTheViewsTextsAndHandsThemBackHoweverItEnds)
{
    const struct {
        const char* how;
        const char* tempo;  // the tempo the view has afterwards
    } cases[] = {{"ok", "180"}, {"stop", "300"}, {"close-box", "300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The view is fetched afresh and its texts set again each round, because the previous
        // round opened a new document and left the waltz selected.
        CKorvanelView* v = View();
        v->m_strCh1 = "16";
        v->m_strTempo = "300";
        v->m_strRhythm = "4:6/8";
        wxTEST_DIALOG(SendCommand(ID_RHYTHM), WorkRhythm(c.how));
        EXPECT_EQ(g_songs, 1);
        // Each round presses Start once, so the count goes back to 0 for the next one.
        g_songs = 0;
        EXPECT_EQ(v->m_strTempo, c.tempo);
        EXPECT_EQ(v->m_strCh1, "16");
        EXPECT_EQ(v->m_strRhythm, "2:ワルツ") << "the pattern comes back however the dialog ends";
        // Stored at once: the next document reads the same values.
        EXPECT_EQ(Stored("nTempo"), c.tempo);
        EXPECT_EQ(Stored("nRhythm"), "2:ワルツ");
        NewDocument();
        EXPECT_EQ(View()->m_strTempo, c.tempo);
        EXPECT_EQ(View()->m_strRhythm, "2:ワルツ");
    }
}

namespace {

// Works the settings dialog: checks the lists and the view's values, changes all three
// and ends with OK or Cancel.
class WorkMidiSet : public wxExpectModalBase<CMIDISetDlg, WorkMidiSet> {
public:
    explicit WorkMidiSet(bool ok) : m_ok(ok) {}

protected:
    int OnInvoked(CMIDISetDlg* dlg) const override
    {
        dlg->Show();
        EXPECT_EQ(dlg->GetParent(), nullptr);
        EXPECT_EQ(dlg->GetParentForModalDialog(), static_cast<wxWindow*>(Frame())) << "the main window owns it";
        EXPECT_EQ(dlg->InList()->GetCount(), 3u);
        EXPECT_EQ(dlg->InList()->GetString(0), "Zeta Keyboard");  // device order, not sorted
        EXPECT_EQ(dlg->InList()->GetSelection(), 0);
        EXPECT_EQ(dlg->OutList()->GetSelection(), 0);
        EXPECT_TRUE(dlg->ThroughBox()->GetValue());
        dlg->InList()->SetSelection(2);
        // SetSelection sends no event, so the one a user's choice would cause is sent by hand. The
        // output list and the check box get none, and their new values are still expected back on
        // OK.
        wxCommandEvent change(wxEVT_CHOICE, CMIDISetDlg::IDC_MIDI_IN);
        dlg->InList()->GetEventHandler()->ProcessEvent(change);
        dlg->OutList()->SetSelection(1);
        dlg->ThroughBox()->SetValue(false);
        wxCommandEvent press(wxEVT_BUTTON, m_ok ? wxID_OK : wxID_CANCEL);
        dlg->FindWindow(m_ok ? wxID_OK : wxID_CANCEL)->GetEventHandler()->ProcessEvent(press);
        EXPECT_FALSE(dlg->IsShown());
        return dlg->GetReturnCode();
    }

private:
    bool m_ok;
};

}  // namespace

TEST_F(ViewCommands, MidiSettingsCopyBackOnlyOnOk)
{
    CKorvanelView* v = View();
    korvanel::Profile().DeleteGroup("/Korvanel");
    Devices().Load();
    v->m_bThrough = true;

    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), WorkMidiSet(false));
    EXPECT_EQ(Devices().Input(), (korvanel::ChosenDevice{0, ""}));
    EXPECT_EQ(Devices().Output(), (korvanel::ChosenDevice{0, ""}));
    EXPECT_TRUE(v->m_bThrough);
    EXPECT_EQ(Stored("InDevNum"), "<absent>");

    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), WorkMidiSet(true));
    // Each device by the name it has in the list.
    EXPECT_EQ(Devices().Input(), (korvanel::ChosenDevice{2, "Beta In"}));
    EXPECT_EQ(Devices().Output(), (korvanel::ChosenDevice{1, "Alpha Out"}));
    EXPECT_FALSE(v->m_bThrough);
    // Stored at once.
    EXPECT_EQ(Stored("InDevNum"), "2");
    EXPECT_EQ(Stored("InDevName"), "Beta In");
    EXPECT_EQ(Stored("OutDevNum"), "1");
    EXPECT_EQ(Stored("OutDevName"), "Alpha Out");
    EXPECT_EQ(Stored("THROUTH"), "0");
}

namespace {

// Presses OK in the settings dialog without touching it, noting what it showed.
class ConfirmMidiSet : public wxExpectModalBase<CMIDISetDlg, ConfirmMidiSet> {
public:
    explicit ConfirmMidiSet(std::string& shownIn) : m_shownIn(shownIn) {}

protected:
    int OnInvoked(CMIDISetDlg* dlg) const override
    {
        dlg->Show();
        m_shownIn = dlg->InList()->GetStringSelection().utf8_string();
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        dlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(press);
        return dlg->GetReturnCode();
    }

private:
    std::string& m_shownIn;
};

}  // namespace

// Neither dialog writes a device the user did not choose: the rhythm machine writes its
// six texts only; MIDI settings confirmed with OK store what they showed when no device
// was chosen yet (the user has chosen it now), and nothing when they show the choice.
TEST_F(ViewCommands, DialogsThatChoseNoDeviceWriteNone)
{
    korvanel::Profile().DeleteGroup("/Korvanel");
    korvanel::ProfileFlush();
    Devices().Load();
    View()->m_strCh1 = "16";
    View()->m_strTempo = "300";
    View()->m_strRhythm = "4:6/8";
    wxTEST_DIALOG(SendCommand(ID_RHYTHM), WorkRhythm("close-box"));
    EXPECT_EQ(Stored("nRhythm"), "2:ワルツ");
    NewDocument();  // the view's end stores its settings too
    for (const char* key : {"InDevNum", "InDevName", "OutDevNum", "OutDevName"})
        EXPECT_EQ(Stored(key), "<absent>") << key;

    std::string shown;
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), ConfirmMidiSet(shown));
    EXPECT_EQ(shown, "Zeta Keyboard") << "input 0, as a take would open it";
    EXPECT_EQ(Stored("InDevName"), "Zeta Keyboard");
    EXPECT_EQ(Stored("OutDevName"), "built-in synthesizer");
    // A choice shown and confirmed again is not written again.
    korvanel::ProfileWriteInt(kSection, "InDevNum", 9);
    korvanel::ProfileWriteInt(kSection, "OutDevNum", 9);
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), ConfirmMidiSet(shown));
    EXPECT_EQ(shown, "Zeta Keyboard");
    EXPECT_EQ(Stored("InDevNum"), "9");
    EXPECT_EQ(Stored("OutDevNum"), "9");
}

namespace {

// A changed song plays from memory; a play that fails names the song as the window
// shows it (never a file of the program's own).
class ExpectPlayError : public wxExpectModalBase<wxMessageDialog, ExpectPlayError> {
protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        const std::string text = dialog->GetMessage().utf8_string();
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the given words.
        EXPECT_EQ(text.rfind("演奏できません: ", 0), 0u) << text;
        EXPECT_NE(text.find("no tracks.mid"), std::string::npos) << text;
        EXPECT_EQ(text.find("korvanel-play"), std::string::npos) << text;
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxICON_ERROR);
        return wxID_OK;
    }
};

TEST_F(ViewCommands, APlayThatFailsNamesTheSongNotATemporaryFile)
{
    ASSERT_TRUE(OpenFile(WriteTempFile("no tracks.mid", MakeSong(480, {}))));
    // Marking the document as changed sends the play through a temporary file, the case in which
    // the wrong name could reach the message.
    Doc()->Modify(true);
    // The command is available even for a song without tracks, so the failure comes from the play
    // itself and not from a disabled menu item.
    ASSERT_TRUE(MenuEnabled(ID_PLAY));
    wxTEST_DIALOG(SendCommand(ID_PLAY), ExpectPlayError());
    EXPECT_FALSE(View()->m_bPlaying);
}

}  // namespace
