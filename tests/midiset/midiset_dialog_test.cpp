// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI settings dialog, run modally under Xvfb over a fake device list.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "../rhythm/dialog_test_support.h"
#include "midiset/MIDISetDlg.h"

using dialog_test::RunModal;

namespace {

// The fake system: names in device order; an empty name cannot be read.
std::vector<std::string> g_in;
std::vector<std::string> g_out;

// Clears name before any check, so a failed read leaves it empty instead of holding the previous
// device's name. An id past the end and a listed device without a readable name give different
// errors.
MMRESULT NameOf(const std::vector<std::string>& list, uint32_t id, std::string& name)
{
    name.clear();
    if (id >= list.size()) return MMSYSERR_BADDEVICEID;
    if (list[id].empty()) return MMSYSERR_NODRIVER;
    name = list[id];
    return MMSYSERR_NOERROR;
}

// The lambdas look at g_in and g_out when they are called, so a test can still replace the lists
// after SetUp has built the dialog, as long as it does so before running it.
const CMIDISetDlg::Devices kFake = {
    [] { return static_cast<uint32_t>(g_in.size()); },
    [](uint32_t id, std::string& name) { return NameOf(g_in, id, name); },
    [] { return static_cast<uint32_t>(g_out.size()); },
    [](uint32_t id, std::string& name) { return NameOf(g_out, id, name); },
};

std::vector<std::string> Entries(wxChoice* list)
{
    std::vector<std::string> entries;
    for (unsigned i = 0; i < list->GetCount(); ++i) entries.push_back(list->GetString(i).utf8_string());
    return entries;
}

class MidiSetDialog : public testing::Test {
protected:
    // The device table is a static member shared by all dialogs, so it is swapped before the
    // dialog is constructed. The input names are deliberately out of alphabetical order, which
    // would expose a sorted list, and the last one is unreadable.
    void SetUp() override
    {
        saved_ = CMIDISetDlg::s_devices;
        CMIDISetDlg::s_devices = kFake;
        g_in = {"Zeta Keyboard", "Alpha In", ""};
        g_out = {"built-in synthesizer", "Alpha Out"};
        dlg_ = new CMIDISetDlg(nullptr);
    }
    // Puts the saved table back so that the fake one does not outlast the test. Tests that loop
    // over cases also call this by hand, and each such call needs a SetUp after it, because the
    // fixture's own TearDown still runs at the end.
    void TearDown() override
    {
        dlg_->Destroy();
        CMIDISetDlg::s_devices = saved_;
    }
    void Set(int32_t in, int32_t out, int32_t through)
    {
        dlg_->m_nInDevNum = in;
        dlg_->m_nOutDevNum = out;
        dlg_->m_bThrough = through;
    }
    // Chooses an entry as the user does: the selection, then its change notification.
    void Choose(wxChoice* list, int index) const
    {
        // SetSelection sends no event in wxWidgets, so the dialog would not hear of the change
        // without the one built below.
        list->SetSelection(index);
        wxCommandEvent change(wxEVT_CHOICE, list->GetId());
        change.SetEventObject(list);
        change.SetInt(index);
        list->GetEventHandler()->ProcessEvent(change);
    }
    // Sends the click to the button itself; as a command event it then travels up to the dialog if
    // the button does not handle it. The id must belong to a window in the dialog, since the
    // result of FindWindow is used directly.
    void Press(int id) const
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dlg_->FindWindow(id));
        dlg_->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }

    CMIDISetDlg* dlg_ = nullptr;
    CMIDISetDlg::Devices saved_{};
};

}  // namespace

TEST_F(MidiSetDialog, StartsWithNoDeviceAndThroughOff)
{
    EXPECT_EQ(dlg_->m_nInDevNum, -1);
    EXPECT_EQ(dlg_->m_nOutDevNum, -1);
    EXPECT_EQ(dlg_->m_bThrough, 0);
}

TEST_F(MidiSetDialog, ListsEveryDeviceInDeviceOrderAndOkReturnsTheChoice)
{
    // Input 0 and output 1 differ from the choices made below (2 and 0), so the final numbers can
    // only come from the controls.
    Set(0, 1, 0);
    int result = RunModal(*dlg_, [&] {
        EXPECT_EQ(Entries(dlg_->InList()),
                  (std::vector<std::string>{"Zeta Keyboard", "Alpha In", CMIDISetDlg::UnreadableName(2)}));
        EXPECT_EQ(Entries(dlg_->OutList()), (std::vector<std::string>{"built-in synthesizer", "Alpha Out"}));
        EXPECT_EQ(dlg_->InList()->GetSelection(), 0);
        EXPECT_EQ(dlg_->OutList()->GetSelection(), 1);
        EXPECT_FALSE(dlg_->ThroughBox()->GetValue());
        Choose(dlg_->InList(), 2);  // the third entry is device 2, name or not
        Choose(dlg_->OutList(), 0);
        dlg_->ThroughBox()->SetValue(true);
        Press(wxID_OK);
    });
    EXPECT_EQ(result, CMIDISetDlg::kEndOk);
    EXPECT_EQ(dlg_->m_nInDevNum, 2);
    EXPECT_EQ(dlg_->m_nOutDevNum, 0);
    EXPECT_EQ(dlg_->m_bThrough, 1);
    EXPECT_EQ(CMIDISetDlg::UnreadableName(2), "デバイス 2 (名前を読み取れません)");
}

TEST_F(MidiSetDialog, NumbersTheListsDoNotHoldShowNoSelection)
{
    // With three inputs and two outputs, the valid numbers are 0 to 2 and 0 to 1. Input 3 and
    // output 2 are thus the first ones past the end, while input 2 and output 1 are the last that
    // still select an entry.
    const struct {
        int32_t in, out;
        int32_t inAfterOk, outAfterOk;
    } cases[] = {{-1, 5, -1, -1}, {3, 2, -1, -1}, {2, -1, 2, -1}, {-7, 1, -1, 1}};
    for (const auto& c : cases) {
        // Each case gets a fresh dialog. TearDown has to come first: SetUp saves the current
        // device table, and without the restore it would save the fake one as the original.
        TearDown();
        SetUp();
        Set(c.in, c.out, 1);
        int result = RunModal(*dlg_, [&] {
            EXPECT_EQ(dlg_->InList()->GetSelection(), c.inAfterOk);
            EXPECT_EQ(dlg_->OutList()->GetSelection(), c.outAfterOk);
            EXPECT_TRUE(dlg_->ThroughBox()->GetValue());
            Press(wxID_OK);
        });
        EXPECT_EQ(result, CMIDISetDlg::kEndOk);
        // A number without an entry comes back as -1, not as it was set: -7 goes in, nothing is
        // selected, and OK returns -1.
        EXPECT_EQ(dlg_->m_nInDevNum, c.inAfterOk) << c.in;
        EXPECT_EQ(dlg_->m_nOutDevNum, c.outAfterOk) << c.out;
        EXPECT_EQ(dlg_->m_bThrough, 1);
    }
}

TEST_F(MidiSetDialog, NoDevicesGiveEmptyListsAndMinusOne)
{
    g_in.clear();
    g_out.clear();
    // Device 0 is a valid choice with the usual lists; here it has no entry to select, so OK has
    // to turn it into -1.
    Set(0, 0, 0);
    int result = RunModal(*dlg_, [&] {
        EXPECT_EQ(dlg_->InList()->GetCount(), 0u);
        EXPECT_EQ(dlg_->OutList()->GetCount(), 0u);
        Press(wxID_OK);
    });
    EXPECT_EQ(result, CMIDISetDlg::kEndOk);
    EXPECT_EQ(dlg_->m_nInDevNum, -1);
    EXPECT_EQ(dlg_->m_nOutDevNum, -1);
    EXPECT_EQ(dlg_->m_bThrough, 0);
}

TEST_F(MidiSetDialog, CancelEscapeAndTheCloseBoxReturnCancel)
{
    for (const char* how : {"cancel", "escape", "close-box"}) {
        TearDown();
        SetUp();
        // Starts with through on and then unticks the box in the dialog, so a 1 afterwards shows
        // that leaving this way did not copy the control back.
        Set(1, 1, 1);
        std::string way = how;
        int result = RunModal(*dlg_, [&] {
            Choose(dlg_->InList(), 0);
            dlg_->ThroughBox()->SetValue(false);
            if (way == "cancel") Press(wxID_CANCEL);
            if (way == "escape") {
                // The key goes straight to the dialog as a char hook event, the stage at which
                // wxWidgets dialogs look for Escape, so no keyboard focus is needed.
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                dlg_->ProcessWindowEvent(key);
            }
            if (way == "close-box") dlg_->Close();
        });
        EXPECT_EQ(result, CMIDISetDlg::kEndCancel) << how;
        EXPECT_EQ(dlg_->m_bThrough, 1) << "nothing is read from the controls";
    }
}

// Output 0 is listed in Japanese and whole, however long the names; OK has the focus.
TEST_F(MidiSetDialog, NamesAreShownWholeAndOkHasTheFocus)
{
    // Replaces the default outputs with a name carrying a part in parentheses, which must survive
    // the translation, and one long enough to test the width of the list.
    g_out = {"Built-in synthesizer (TimGM6mb)", "A very long port name of a hardware synthesizer, port 1"};
    Set(0, 0, 0);
    int result = RunModal(*dlg_, [&] {
        dialog_test::Pump(100);
        EXPECT_EQ(Entries(dlg_->OutList())[0], "内蔵シンセサイザー (TimGM6mb)");
        // The best size of a choice has room for its longest entry, so a control at least that
        // wide shows every name in full.
        for (wxChoice* list : {dlg_->InList(), dlg_->OutList()})
            EXPECT_GE(list->GetSize().x, list->GetBestSize().x) << "a name is cut";
        // Both rectangles are relative to the dialog's client area, so their edges can be compared
        // directly: the button has to start at or beyond the list's right edge and end inside the
        // dialog.
        const wxRect ok = dlg_->FindWindow(wxID_OK)->GetRect();
        EXPECT_GE(ok.GetLeft(), dlg_->OutList()->GetRect().GetRight()) << "the button covers the list";
        EXPECT_LE(ok.GetRight(), dlg_->GetClientSize().x);
        EXPECT_EQ(wxWindow::FindFocus(), dlg_->FindWindow(wxID_OK));
        Press(wxID_OK);
    });
    EXPECT_EQ(result, CMIDISetDlg::kEndOk);
    EXPECT_EQ(dlg_->m_nOutDevNum, 0);
}

// KORVANEL_DIALOG_PAUSE_MS=N keeps the dialog on screen for a screenshot.
TEST_F(MidiSetDialog, StaysOnScreenWhenAskedTo)
{
    const char* pause = std::getenv("KORVANEL_DIALOG_PAUSE_MS");
    // Without the variable the test is skipped, so ordinary runs do not wait for it.
    if (!pause) GTEST_SKIP() << "set KORVANEL_DIALOG_PAUSE_MS to look at the dialog";
    g_out = {"Built-in synthesizer (TimGM6mb)", "Midi Through:Midi Through Port-0 14:0"};
    Set(1, 0, 1);
    RunModal(*dlg_, [&] {
        dialog_test::Pump(std::atoi(pause));
        // Closes the dialog once the pause is over, so the run ends without anyone at the screen.
        Press(wxID_CANCEL);
    });
}
