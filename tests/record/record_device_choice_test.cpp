// SPDX-License-Identifier: GPL-3.0-or-later
// The input chosen in MIDI設定 and the take, on the JACK server with the real frame,
// view and dialog (under Xvfb): test clients play the keyboards, and come and go so that
// the device numbers move under the choice. The take is from the keyboard chosen, or
// from none when that one is gone; the dialog shows the choice as it is now.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/KorvanelApp.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "midiset/MIDISetDlg.h"
#include "platform/profile.h"
#include "tests/gui/harness.h"
#include "tests/support/jack_peer.h"
#include "tests/support/midi_devices.h"
#include "view/KorvanelView.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Doc;
using korvanel::test::FindInput;
using korvanel::test::JackPeer;
using korvanel::test::ProcessEvents;
using korvanel::test::SendCommand;
using korvanel::test::View;

std::unique_ptr<JackPeer> NewKeyboard(const std::string& tag)
{
    auto peer = std::make_unique<JackPeer>("kv-choice-" + tag + "-" + std::to_string(getpid()));
    EXPECT_TRUE(peer->Ok()) << "no JACK server: " << peer->Error();
    for (int i = 0; i < 250 && FindInput(peer->OutPortName()) < 0; ++i) std::this_thread::sleep_for(20ms);
    return peer;
}

// Waits until the input list has name at position number (-1: not at all).
bool WaitForInputAt(const std::string& name, int number)
{
    for (int i = 0; i < 250 && FindInput(name) != number; ++i) std::this_thread::sleep_for(20ms);
    return FindInput(name) == number;
}

// Works MIDI設定: notes which input entry is shown selected, picks the entry named pick
// (none: leaves the lists as they are) and ends with OK, or with Cancel when asked.
class WorkInput : public wxExpectModalBase<CMIDISetDlg, WorkInput> {
public:
    WorkInput(std::string& shown, std::string pick, bool ok = true) : m_shown(shown), m_pick(std::move(pick)), m_ok(ok)
    {}

protected:
    int OnInvoked(CMIDISetDlg* dlg) const override
    {
        dlg->Show();
        m_shown = dlg->InList()->GetStringSelection().utf8_string();
        if (!m_pick.empty()) {
            const int index = dlg->InList()->FindString(wxString::FromUTF8(m_pick), true);
            EXPECT_GE(index, 0) << m_pick << " is not in the list";
            dlg->InList()->SetSelection(index);
            wxCommandEvent change(wxEVT_CHOICE, CMIDISetDlg::IDC_MIDI_IN);
            dlg->InList()->GetEventHandler()->ProcessEvent(change);
        }
        const int button = m_ok ? wxID_OK : wxID_CANCEL;
        wxCommandEvent press(wxEVT_BUTTON, button);
        dlg->FindWindow(button)->GetEventHandler()->ProcessEvent(press);
        return dlg->GetReturnCode();
    }

private:
    std::string& m_shown;
    std::string m_pick;
    bool m_ok;
};

std::string StoredInName()
{
    return korvanel::ProfileReadString("Korvanel", "InDevName", "<absent>");
}
long StoredInNum()
{
    return korvanel::ProfileReadInt("Korvanel", "InDevNum", -99);
}

// The note numbers of the take's note events, in order.
std::vector<int> TakeNotes()
{
    std::vector<int> notes;
    if (Doc()->m_arrTracks.empty()) return notes;
    for (const CMIDIEvent& e : Doc()->m_arrTracks.back()->m_arrEvents)
        if ((e.m_bStatus & 0xE0) == 0x80) notes.push_back(e.m_bData1);
    return notes;
}

class RecordDeviceChoice : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(korvanel::test::StartApp());
        View()->m_bThrough = false;
    }
};

TEST_F(RecordDeviceChoice, TheTakeIsFromTheKeyboardChosenWhenOthersMoveTheNumbers)
{
    auto devA = NewKeyboard("devA");
    auto devB = NewKeyboard("devB");
    auto devE = NewKeyboard("devE");
    const std::string nameB = devB->OutPortName();
    std::string shown;
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), WorkInput(shown, nameB));
    const int chosen = FindInput(nameB);
    ASSERT_EQ(StoredInNum(), chosen);
    ASSERT_EQ(StoredInName(), nameB);

    // devA's program ends: devE has devB's old number now, devB the one before.
    devA.reset();
    ASSERT_TRUE(WaitForInputAt(devE->OutPortName(), chosen)) << "the list did not shift as this test needs";
    ASSERT_EQ(FindInput(nameB), chosen - 1);

    // MIDI設定 shows devB as chosen, and Cancel leaves it so.
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), WorkInput(shown, "", false));
    EXPECT_EQ(shown, nameB);

    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(View()->m_nRecState, 1);
    EXPECT_TRUE(devB->OnlyProgramConnected(nameB)) << "the take does not listen to devB";
    EXPECT_TRUE(devE->ConnectionsOf(devE->OutPortName()).empty()) << "the take listens to devE";
    ProcessEvents(100ms);
    devB->Send({0x90, 60, 100});
    devE->Send({0x90, 70, 100});
    devB->Send({0x80, 60, 0});
    devE->Send({0x80, 70, 0});
    ProcessEvents(400ms);
    SendCommand(ID_RECORD);
    ASSERT_EQ(View()->m_nRecState, 0);
    EXPECT_EQ(TakeNotes(), (std::vector<int>{60, 60})) << "only devB's notes belong in the take";
    EXPECT_EQ(StoredInName(), nameB);
    Doc()->Modify(false);
}

TEST_F(RecordDeviceChoice, AKeyboardThatWentIsShownKeptAndNotReplacedByAnother)
{
    auto kbd = NewKeyboard("kbd");
    auto other = NewKeyboard("other");
    const std::string name = kbd->OutPortName();
    std::string shown;
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), WorkInput(shown, name));
    const long chosen = StoredInNum();
    ASSERT_EQ(StoredInName(), name);

    kbd.reset();  // its program ends; no New or Open follows
    ASSERT_TRUE(WaitForInputAt(name, -1));
    wxTEST_DIALOG(SendCommand(ID_MIDI_SET), WorkInput(shown, ""));
    EXPECT_EQ(shown, name + " (見つかりません)");
    EXPECT_EQ(StoredInName(), name) << "OK forgot the keyboard";
    EXPECT_EQ(StoredInNum(), chosen);

    // The next take says why it cannot record, and records from no other keyboard.
    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK),
                  korvanel::test::ExpectErrorBox("MIDI設定で選んだMIDI入力 \"" + name +
                                                 "\" がありません (取り外されたか、そのプログラムが終了しています)。"
                                                 "もう一度起動するか、MIDI設定で別の入力を選んでください。"));
    EXPECT_TRUE(other->ConnectionsOf(other->OutPortName()).empty()) << "another keyboard was taken instead";
    SendCommand(ID_RECORD);
    EXPECT_EQ(View()->m_nRecState, 0);
    EXPECT_TRUE(Doc()->m_arrTracks.empty());
}

}  // namespace
