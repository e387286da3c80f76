// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard window under X: shown and hidden through the library's two calls, played
// with real pointer events (XTest through wxUIActionSimulator) and with mouse events sent
// to the keys window, reporting to a recording handler instead of quilmo.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "interfaces/tomvalek.h"
#include "recording_handler.h"
#include "tomvalek/keyboard_geometry.h"
#include "tomvalek/keyboard_panel.h"
#include "tomvalek/tomvalek_testing.h"
#include "x11_screen.h"

using Calls = std::vector<std::string>;

namespace {
// Waits on an effect the program must produce; the bound is generous, since real pointer
// events (XTest) on a loaded machine can take seconds to come back from the X server.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Lets events already queued (and X round trips) settle.
void Settle(int ms = 100)
{
    WaitFor([] { return false; }, ms);
}

wxWindow* KeysOf(wxFrame* keyboard)
{
    return wxWindow::FindWindowByName(KeyboardPanel::kName, keyboard);
}

KeyboardGeometry GeometryOf(wxWindow* keys)
{
    const wxSize size = keys->GetClientSize();
    return KeyboardGeometry::Fit(KeyboardGeometry::kDefaultLowest, KeyboardGeometry::kDefaultHighest, size.x, size.y);
}

// A point near the front of the key (white keys below the black ones), in client pixels.
wxPoint KeyPoint(const KeyboardGeometry& g, int note)
{
    const KeyRect r = g.Rect(note);
    return {r.x + r.width / 2, r.y + r.height * 9 / 10};
}

void SendMouse(wxWindow* window, wxEventType type, wxPoint at)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    event.SetPosition(at);
    event.m_leftDown = type != wxEVT_LEFT_UP;
    window->GetEventHandler()->ProcessEvent(event);
}

wxColour ScreenPixel(wxPoint screen)
{
    const std::vector<uint8_t> rgb = ReadScreen(screen.x, screen.y, 1, 1);
    return rgb.size() == 3 ? wxColour(rgb[0], rgb[1], rgb[2]) : wxColour();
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

void DestroyAllWindows()
{
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    EXPECT_TRUE(WaitFor([] { return wxTopLevelWindows.empty(); }));
}

// An owner frame standing in for the song window, with a child standing in for the view.
class KeyboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxInitAllImageHandlers();
        owner = new wxFrame(nullptr, wxID_ANY, "song", wxPoint(0, 0), wxSize(640, 360));
        view = new wxPanel(owner);
        owner->Show();
        ASSERT_TRUE(WaitFor([this] { return owner->IsShownOnScreen(); }));
        TomvalekTestSetHandler(&handler);
        InitTomvalek();
    }
    void TearDown() override
    {
        DispKeyBoard(false, view);
        TomvalekTestSetHandler(nullptr);
        DestroyAllWindows();
        EXPECT_EQ(TomvalekTestWindow(), nullptr);
    }

    // Shows the keyboard and waits until its keys are on screen with their final size.
    wxFrame* ShowKeyboard()
    {
        DispKeyBoard(true, view);
        wxFrame* keyboard = TomvalekTestWindow();
        EXPECT_NE(keyboard, nullptr);
        if (!keyboard) return nullptr;
        wxWindow* keys = KeysOf(keyboard);
        EXPECT_TRUE(WaitFor([keys] { return keys->IsShownOnScreen(); }));
        // The window may still be moved or resized after it is mapped (its first size
        // allocation, its placement): the points a test aims at are worked out from the
        // keys' place and size, so wait until these have stayed the same for a while.
        wxRect last = keys->GetScreenRect();
        auto steadySince = std::chrono::steady_clock::now();
        EXPECT_TRUE(WaitFor([&] {
            const wxRect now = keys->GetScreenRect();
            if (now != last) {
                last = now;
                steadySince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - steadySince >= std::chrono::milliseconds(300);
        }));
        return keyboard;
    }

    bool WaitForCalls(size_t n)
    {
        return WaitFor([this, n] { return handler.calls.size() >= n; });
    }

    RecordingHandler handler;
    wxFrame* owner = nullptr;
    wxWindow* view = nullptr;
};
}  // namespace

TEST_F(KeyboardWindowTest, OpensBelowTheSongWindowWithFiveOctaves)
{
    wxFrame* keyboard = ShowKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetParent(), owner);
    EXPECT_FALSE(keyboard->GetScreenRect().Intersects(owner->GetScreenRect()));
    EXPECT_GE(keyboard->GetScreenPosition().y, owner->GetScreenRect().GetBottom());
    const KeyboardGeometry g = GeometryOf(KeysOf(keyboard));
    EXPECT_GE(g.Highest() - g.Lowest(), 60);
    EXPECT_GE(g.WhiteWidth(), KeyboardPanel::kMinWhiteWidth);
}

TEST_F(KeyboardWindowTest, ClickOnAKeyPlaysItsNoteAndReleaseStopsIt)
{
    wxFrame* keyboard = ShowKeyboard();
    ASSERT_NE(keyboard, nullptr);
    wxWindow* keys = KeysOf(keyboard);
    const KeyboardGeometry g = GeometryOf(keys);
    const wxPoint at = KeyPoint(g, 64);  // E4
    const wxColour idle = ScreenPixel(keys->ClientToScreen(at));

    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(keys->ClientToScreen(at)));
    ASSERT_TRUE(sim.MouseDown());
    ASSERT_TRUE(WaitForCalls(1)) << "no note on from the click";
    EXPECT_EQ(handler.calls, (Calls{"on 64 " + std::to_string(g.VelocityAt(64, at.y))}));
    Settle();
    // The pressed key is drawn in another colour.
    EXPECT_NE(ScreenPixel(keys->ClientToScreen(at)), idle) << idle.GetAsString(wxC2S_HTML_SYNTAX);
    MaybeScreenshot(keyboard->GetScreenRect().Union(owner->GetScreenRect()));

    ASSERT_TRUE(sim.MouseUp());
    ASSERT_TRUE(WaitForCalls(2)) << "no note off from the release";
    EXPECT_EQ(handler.calls[1], "off 64");
    Settle();
    EXPECT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(ScreenPixel(keys->ClientToScreen(at)), idle);
}

TEST_F(KeyboardWindowTest, DragAcrossKeysMovesTheNoteAndLeavingTheWindowStopsIt)
{
    wxFrame* keyboard = ShowKeyboard();
    ASSERT_NE(keyboard, nullptr);
    wxWindow* keys = KeysOf(keyboard);
    const KeyboardGeometry g = GeometryOf(keys);
    const KeyRect black = g.Rect(61);
    const wxPoint c4 = KeyPoint(g, 60);
    const wxPoint cSharp4(black.x + black.width / 2, black.y + black.height / 2);

    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.MouseMove(keys->ClientToScreen(c4)));
    ASSERT_TRUE(sim.MouseDown());
    ASSERT_TRUE(WaitForCalls(1));
    ASSERT_TRUE(sim.MouseMove(keys->ClientToScreen(cSharp4)));
    ASSERT_TRUE(WaitForCalls(3));
    // Above the keyboard window, the button still down.
    ASSERT_TRUE(sim.MouseMove(keyboard->GetScreenPosition() - wxPoint(0, 20)));
    ASSERT_TRUE(WaitForCalls(4));
    ASSERT_TRUE(sim.MouseUp());
    Settle();
    EXPECT_EQ(handler.calls, (Calls{"on 60 " + std::to_string(g.VelocityAt(60, c4.y)), "off 60",
                                    "on 61 " + std::to_string(g.VelocityAt(61, cSharp4.y)), "off 61"}));
}

TEST_F(KeyboardWindowTest, CloseBoxOnlyHidesAndStopsAHeldNote)
{
    wxFrame* keyboard = ShowKeyboard();
    ASSERT_NE(keyboard, nullptr);
    wxWindow* keys = KeysOf(keyboard);
    const KeyboardGeometry g = GeometryOf(keys);
    SendMouse(keys, wxEVT_LEFT_DOWN, KeyPoint(g, 72));
    ASSERT_EQ(handler.calls.size(), 1u);

    EXPECT_FALSE(keyboard->Close());  // refused: the window stays, hidden
    Settle();
    EXPECT_FALSE(keyboard->IsShown());
    EXPECT_EQ(TomvalekTestWindow(), keyboard);
    EXPECT_EQ(handler.calls.back(), "off 72");
    SendMouse(keys, wxEVT_LEFT_UP, KeyPoint(g, 72));
    EXPECT_EQ(handler.calls.size(), 2u);

    DispKeyBoard(true, view);  // the same window comes back
    EXPECT_EQ(TomvalekTestWindow(), keyboard);
    EXPECT_TRUE(WaitFor([keyboard] { return keyboard->IsShownOnScreen(); }));
}

TEST_F(KeyboardWindowTest, ShowAndHideRepeatedlyAndHideBeforeAnyShow)
{
    DispKeyBoard(false, view);
    DispKeyBoard(false, nullptr);
    EXPECT_EQ(TomvalekTestWindow(), nullptr);

    wxFrame* keyboard = ShowKeyboard();
    ASSERT_NE(keyboard, nullptr);
    const wxPoint placed = keyboard->GetScreenPosition();
    for (int i = 0; i < 5; ++i) {
        DispKeyBoard(false, view);
        EXPECT_FALSE(keyboard->IsShown());
        DispKeyBoard(false, view);
        DispKeyBoard(true, view);
        DispKeyBoard(true, view);
        EXPECT_TRUE(keyboard->IsShown());
        EXPECT_EQ(TomvalekTestWindow(), keyboard);
    }
    Settle();
    EXPECT_EQ(keyboard->GetScreenPosition(), placed);  // placed once, then left where it is
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(KeyboardWindowTest, HiddenWhileDraggingReleasesTheNoteAndTheMouse)
{
    wxFrame* keyboard = ShowKeyboard();
    ASSERT_NE(keyboard, nullptr);
    wxWindow* keys = KeysOf(keyboard);
    const KeyboardGeometry g = GeometryOf(keys);
    SendMouse(keys, wxEVT_LEFT_DOWN, KeyPoint(g, 48));
    SendMouse(keys, wxEVT_MOTION, KeyPoint(g, 50));
    DispKeyBoard(false, view);
    EXPECT_FALSE(keys->HasCapture());
    SendMouse(keys, wxEVT_MOTION, KeyPoint(g, 52));  // a late motion plays nothing
    EXPECT_EQ(handler.calls, (Calls{"on 48 " + std::to_string(g.VelocityAt(48, KeyPoint(g, 48).y)), "off 48",
                                    "on 50 " + std::to_string(g.VelocityAt(50, KeyPoint(g, 50).y)), "off 50"}));
}

// The keyboard goes with the song window and never keeps the program running.
TEST_F(KeyboardWindowTest, ClosingTheSongWindowEndsTheProgram)
{
    wxFrame* keyboard = ShowKeyboard();
    ASSERT_NE(keyboard, nullptr);
    SendMouse(KeysOf(keyboard), wxEVT_LEFT_DOWN, KeyPoint(GeometryOf(KeysOf(keyboard)), 60));
    DispKeyBoard(false, view);
    DispKeyBoard(true, view);
    SendMouse(KeysOf(keyboard), wxEVT_LEFT_DOWN, KeyPoint(GeometryOf(KeysOf(keyboard)), 62));

    bool timedOut = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timedOut = true;
        wxTheApp->ExitMainLoop();
    });
    guard.StartOnce(5000);
    owner->Close();
    wxWakeUpIdle();  // a closed frame is deleted at idle time, and nothing else would wake it
    wxTheApp->OnRun();
    guard.Stop();
    EXPECT_FALSE(timedOut) << "the main loop went on after the song window closed";
    EXPECT_EQ(TomvalekTestWindow(), nullptr);
    EXPECT_EQ(handler.calls.back(), "off 62");
}

// Without any window to belong to, the keyboard stands alone, and still lets the program
// end when the last other window closes.
TEST(KeyboardWindowAlone, DoesNotKeepTheProgramRunning)
{
    RecordingHandler handler;
    TomvalekTestSetHandler(&handler);
    DispKeyBoard(true, nullptr);
    wxFrame* keyboard = TomvalekTestWindow();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetParent(), nullptr);
    EXPECT_TRUE(WaitFor([keyboard] { return keyboard->IsShownOnScreen(); }));
    auto* other = new wxFrame(nullptr, wxID_ANY, "other");
    other->Show();
    EXPECT_FALSE(keyboard->Close());  // another window is open: the keyboard only hides
    EXPECT_TRUE(WaitFor([keyboard] { return !keyboard->IsShown(); }));

    bool timedOut = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timedOut = true;
        wxTheApp->ExitMainLoop();
    });
    guard.StartOnce(5000);
    other->Close();
    wxWakeUpIdle();  // a closed frame is deleted at idle time, and nothing else would wake it
    wxTheApp->OnRun();
    guard.Stop();
    EXPECT_FALSE(timedOut) << "a lone keyboard window kept the main loop going";
    WaitFor([] { return wxTopLevelWindows.empty(); }, 1000);
    EXPECT_EQ(TomvalekTestWindow(), nullptr);
    TomvalekTestSetHandler(nullptr);
}
