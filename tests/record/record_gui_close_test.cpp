// Closing the program while a recording runs: the input device is reset and closed
// before the view goes, and the unfinished track never reaches the song. Its own test
// program, since it ends the application.
#include <gtest/gtest.h>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/MainFrame.h"
#include "app/ids.h"
#include "document/KorvanelDoc.h"
#include "document/report.h"
#include "tests/gui/harness.h"
#include "tests/record/fake_input.h"
#include "view/KorvanelView.h"

namespace {

using namespace korvanel::test;

TEST(RecordGuiClose, ClosingTheProgramWhileRecordingClosesTheInputDevice)
{
    ASSERT_TRUE(StartApp());
    const RecordDeviceCalls saved = RecordDevices();
    RecordDevices() = FakeCalls();
    std::vector<std::string> errors;
    const auto reporter = korvanel::SetErrorReporter([&](const std::string& text) { errors.push_back(text); });

    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(View()->m_nRecState, 1);
    Receive(100, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    Receive(200, Pack(0x90, 0x3C, 0x00));  // still queued when the view goes
    g_fake.calls.clear();

    CKorvanelDoc* doc = Doc();
    EXPECT_FALSE(doc->IsModified()) << "a recording under way asks nothing at the close";
    EXPECT_TRUE(doc->m_arrTracks.empty());
    Frame()->Close(true);
    ProcessEvents();

    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"reset", "close"}));
    EXPECT_FALSE(g_fake.open);
    EXPECT_TRUE(errors.empty());
    RecordDevices() = saved;
    korvanel::SetErrorReporter(reporter);
}

}  // namespace
