// SPDX-License-Identifier: GPL-3.0-or-later
// A wx application for GoogleTest: wx is initialised once, the tests run from
// OnRun's place on the UI thread.
#include "dialog_test_support.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace dialog_test {

int RunModal(wxDialog& dlg, const std::function<void()>& drive)
{
    bool driven = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dlg](wxTimerEvent&) {
        ADD_FAILURE() << "the dialog was still open after 20 s";
        if (dlg.IsModal()) dlg.EndModal(-1);
    });
    guard.StartOnce(20000);
    // Runs inside the dialog's own modal loop.
    wxTheApp->CallAfter([&] {
        driven = true;
        drive();
    });
    int result = dlg.ShowModal();
    guard.Stop();
    EXPECT_TRUE(driven);
    return result;
}

void Pump(int ms)
{
    wxMilliClock_t end = wxGetLocalTimeMillis() + ms;
    while (wxGetLocalTimeMillis() < end) {
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const wxMilliClock_t end = wxGetLocalTimeMillis() + timeoutMs;
    for (;;) {
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
        if (done()) return true;
        if (wxGetLocalTimeMillis() >= end) return false;
        wxMilliSleep(5);
    }
}

}  // namespace dialog_test

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override
    {
        wxLog::SetActiveTarget(new wxLogStderr);  // no modal log boxes in a headless run
        return true;
    }
};
}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The build lists the tests with no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start wx (is DISPLAY set?)\n");
        return 1;
    }
    int result;
    {
        // An active loop, so that pending events and repaints can be run between steps.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
