// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the program while a recording runs: the take is stopped as the record command
// does, offered for saving, and the input device is closed before the view goes. Its
// own test program, since it ends the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/MainFrame.h"
#include "app/ids.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "document/smf.h"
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

    std::filesystem::remove("recorded.mid");
    wxTEST_DIALOG(Frame()->Close(true), wxExpectModal<wxMessageDialog>(wxID_YES));
    ProcessEvents();

    ASSERT_FALSE(g_fake.calls.empty());
    EXPECT_EQ(g_fake.calls.back(), "close");
    EXPECT_FALSE(g_fake.open);
    // The take was saved where the record command names it.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes("recorded.mid", bytes, error)) << error;
    CSong take;
    ASSERT_EQ(korvanel::ReadSong(bytes, take).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(take.m_arrTracks.size(), 1u);
    EXPECT_GE(take.m_arrTracks[0]->m_arrEvents.size(), 5u);
    std::filesystem::remove("recorded.mid");
    EXPECT_TRUE(errors.empty());
    RecordDevices() = saved;
    korvanel::SetErrorReporter(reporter);
}

}  // namespace
