// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard window playing through the real quilmo on the JACK dummy server: a click
// on a key (a real pointer press through XTest) sends its note on, the release its note
// off, to a test client's port chosen as the output device; the computer keys (real key
// presses) play on the channel chosen in the window, after its program change.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include "interfaces/quilmo.h"
#include "interfaces/tomvalek.h"
#include "tests/rhythm/jack_receiver.h"
#include "tomvalek/keyboard_frame.h"
#include "tomvalek/keyboard_geometry.h"
#include "tomvalek/keyboard_panel.h"
#include "tomvalek/tomvalek_testing.h"
#include "x11_screen.h"

using namespace std::chrono;
using midi_test::JackReceiver;
using midi_test::Received;

namespace {

// Handles events until done holds or the time is up.
bool WaitFor(const std::function<bool()>& done, milliseconds timeout = seconds(5))
{
    const auto end = steady_clock::now() + timeout;
    while (true) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        if (done()) return true;
        if (steady_clock::now() > end) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

// KORVANEL_SCREENSHOT=path.png keeps a picture of the screen for a person to look at.
void MaybeScreenshot(const wxRect& area)
{
    const char* path = std::getenv("KORVANEL_SCREENSHOT");
    if (!path || !*path) return;
    std::vector<uint8_t> rgb = ReadScreen(area.x, area.y, area.width, area.height);
    if (rgb.empty()) return;
    wxImage image(area.width, area.height, rgb.data(), true);
    image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

class KeyboardOnJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxInitAllImageHandlers();
        receiver = std::make_unique<JackReceiver>("korvanel-keyboard-test-" + std::to_string(getpid()));
        ASSERT_TRUE(receiver->ok()) << "no JACK server: " << receiver->error();
        int device = -1;
        for (int i = 0; i < 100 && device < 0; ++i) {
            device = midi_test::OutputDeviceOf(receiver->PortName());
            if (device < 0) std::this_thread::sleep_for(milliseconds(20));
        }
        ASSERT_GT(device, 0) << "the test port is not among the output devices";
        QuilmoSetOutputDevice(device);
        owner = new wxFrame(nullptr, wxID_ANY, "song", wxPoint(0, 0), wxSize(640, 360));
        view = new wxPanel(owner);
        owner->Show();
        ASSERT_TRUE(WaitFor([this] { return owner->IsShownOnScreen(); }));
        InitTomvalek();
        TomvalekTestSetHandler(nullptr);  // the library's own handler: quilmo's direct output
    }
    void TearDown() override
    {
        DispKeyBoard(false, view);
        MIDIOutDirectClose(0);
        QuilmoSetOutputDevice(-1);
        for (wxWindow* window : wxTopLevelWindows) window->Destroy();
        EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.empty(); }));
    }

    // What arrived at the test port until count messages are in, or 5 s.
    std::vector<Received> Arrived(size_t count)
    {
        WaitFor([&] {
            for (Received& r : receiver->Take()) heard.push_back(std::move(r));
            return heard.size() >= count;
        });
        return heard;
    }

    std::unique_ptr<JackReceiver> receiver;
    std::vector<Received> heard;
    wxFrame* owner = nullptr;
    wxWindow* view = nullptr;
};

}  // namespace

TEST_F(KeyboardOnJack, AClickOnAKeySendsItsNoteOnAndTheReleaseItsNoteOff)
{
    DispKeyBoard(true, view);
    wxFrame* keyboard = TomvalekTestWindow();
    ASSERT_NE(keyboard, nullptr);
    wxWindow* keys = wxWindow::FindWindowByName(KeyboardPanel::kName, keyboard);
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(WaitFor([keys] { return keys->IsShownOnScreen(); }));
    WaitFor([] { return false; }, milliseconds(100));  // the final size is laid out
    const wxSize size = keys->GetClientSize();
    const KeyboardGeometry g =
        KeyboardGeometry::Fit(KeyboardGeometry::kDefaultLowest, KeyboardGeometry::kDefaultHighest, size.x, size.y);
    const KeyRect e4 = g.Rect(64);
    const wxPoint at(e4.x + e4.width / 2, e4.y + e4.height * 9 / 10);  // the front of the white key
    receiver->Take();

    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(keys->ClientToScreen(at)));
    ASSERT_TRUE(sim.MouseDown());
    // The output opens with the first note: the program (1, sent as 0) on channel 1 first.
    std::vector<Received> got = Arrived(2);
    ASSERT_EQ(got.size(), 2u) << "no note on reached the port";
    EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{0xC0, 0}));
    const uint8_t velocity = static_cast<uint8_t>(g.VelocityAt(64, at.y));
    EXPECT_EQ(got[1].bytes, (std::vector<uint8_t>{0x90, 64, velocity}));
    WaitFor([] { return false; }, milliseconds(100));
    MaybeScreenshot(keyboard->GetScreenRect().Union(owner->GetScreenRect()));

    ASSERT_TRUE(sim.MouseUp());
    got = Arrived(3);
    ASSERT_EQ(got.size(), 3u) << "no note off reached the port";
    EXPECT_EQ(got[2].bytes, (std::vector<uint8_t>{0x80, 64, 0}));
    WaitFor([] { return false; }, milliseconds(200));
    for (Received& r : receiver->Take()) heard.push_back(std::move(r));
    EXPECT_EQ(heard.size(), 3u) << "nothing else was sent";
}

TEST_F(KeyboardOnJack, ComputerKeysPlayOnTheChosenChannelAfterItsProgramChange)
{
    DispKeyBoard(true, view);
    wxFrame* keyboard = TomvalekTestWindow();
    ASSERT_NE(keyboard, nullptr);
    wxWindow* keys = wxWindow::FindWindowByName(KeyboardPanel::kName, keyboard);
    auto* channel = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(KeyboardFrame::kChannelName, keyboard));
    auto* program = dynamic_cast<wxSpinCtrl*>(wxWindow::FindWindowByName(KeyboardFrame::kProgramName, keyboard));
    ASSERT_TRUE(keys && channel && program);
    ASSERT_TRUE(WaitFor([keys] { return keys->IsShownOnScreen(); }));
    WaitFor([] { return false; }, milliseconds(100));
    receiver->Take();

    // Channel 3, then program 20 (as shown; 19 on the wire), chosen as the user does.
    channel->SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, channel->GetId());
    chosen.SetEventObject(channel);
    chosen.SetInt(2);
    channel->GetEventHandler()->ProcessEvent(chosen);
    program->SetValue(20);
    wxSpinEvent spun(wxEVT_SPINCTRL, program->GetId());
    spun.SetEventObject(program);
    spun.SetPosition(20);
    program->GetEventHandler()->ProcessEvent(spun);

    // Real key presses, with the pointer over the keys (X gives them the keys there).
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(keys->ClientToScreen(wxPoint(keys->GetClientSize().x / 2, 5))));
    keys->SetFocus();
    WaitFor([keys] { return wxWindow::FindFocus() == keys; }, seconds(2));
    ASSERT_TRUE(sim.KeyDown('e'));        // E: the E above middle C's octave below, 64
    ASSERT_TRUE(sim.KeyDown('e'));        // held down: the auto-repeat plays nothing more
    ASSERT_TRUE(sim.KeyDown(WXK_RIGHT));  // an octave up
    ASSERT_TRUE(sim.KeyUp(WXK_RIGHT));
    ASSERT_TRUE(sim.KeyDown('z'));  // now middle C
    WaitFor([] { return false; }, milliseconds(150));
    MaybeScreenshot(keyboard->GetScreenRect());
    ASSERT_TRUE(sim.KeyUp('z'));
    ASSERT_TRUE(sim.KeyUp('e'));  // ends the note it started
    const std::vector<Received> got = Arrived(6);
    ASSERT_EQ(got.size(), 6u) << "the program changes and the notes reach the port";
    const std::vector<std::vector<uint8_t>> expected = {
        {0xC2, 0}, {0xC2, 19}, {0x92, 64, 100}, {0x92, 60, 100}, {0x82, 60, 0}, {0x82, 64, 0},
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i].bytes, expected[i]) << i;
    WaitFor([] { return false; }, milliseconds(200));
    for (Received& r : receiver->Take()) heard.push_back(std::move(r));
    EXPECT_EQ(heard.size(), 6u) << "nothing else was sent";

    // The output closed under the keyboard (the MIDI settings chose another device, the
    // rhythm machine ended): its next note opens it again, with the program first.
    MIDIOutDirectClose(0x30000);
    ASSERT_TRUE(sim.KeyDown('q'));
    ASSERT_TRUE(sim.KeyUp('q'));
    // The close's reset leaves controllers (notes and sounds off) on every channel first.
    std::vector<Received> again;
    WaitFor([&] {
        for (Received& r : receiver->Take())
            if (r.bytes.empty() || (r.bytes[0] & 0xF0) != 0xB0) again.push_back(std::move(r));
        return again.size() >= 3;
    });
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].bytes, (std::vector<uint8_t>{0xC2, 19}));
    EXPECT_EQ(again[1].bytes, (std::vector<uint8_t>{0x92, 72, 100})) << "Q an octave above middle C";
    EXPECT_EQ(again[2].bytes, (std::vector<uint8_t>{0x82, 72, 0}));
}
