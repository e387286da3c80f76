// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the program while a recording runs: the take is offered for saving as
// "recorded.mid"; キャンセル keeps the window and the take going, はい saves it and いいえ
// drops it, and either closes the program, with or without a recorded.mid already
// there; the input device is closed before the view goes. Each test runs in a process
// of its own (CTest runs them one by one), since most end the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <wx/filehistory.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "document/smf.h"
#include "document/report.h"
#include "tests/gui/harness.h"
#include "tests/record/fake_input.h"
#include "view/KorvanelView.h"

namespace {

using namespace korvanel::test;

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    korvanel::ReadFileBytes(path, bytes, error);
    return bytes;
}

// The save question of a take: named after the file the take gets, Yes, No and Cancel.
// The key held since the take's start is released while the question is up (the box's
// own loop handles the message, as a shown box's would).
class ExpectTakeQuestion : public wxExpectModalBase<wxMessageDialog, ExpectTakeQuestion> {
public:
    explicit ExpectTakeQuestion(int answer) : m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), "recorded.mid への変更を保存しますか?");
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO), long(wxYES_NO | wxCANCEL));
        Receive(300, Pack(0x80, 0x3C, 0x00));
        ProcessEvents();
        return m_answer;
    }

private:
    int m_answer;
};

bool InRecentFiles(const std::string& name)
{
    wxFileHistory* history = App().DocManager()->GetFileHistory();
    for (size_t i = 0; i < history->GetCount(); ++i)
        if (std::filesystem::path(history->GetHistoryFile(i).utf8_string()).filename() == name) return true;
    return false;
}

class RecordGuiClose : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartApp());
        g_fake = FakeDevice{};
        m_saved = View()->RecordDevices();
        View()->SetRecordDevices(FakeCalls());
        m_reporter = korvanel::SetErrorReporter([this](const std::string& text) { m_errors.push_back(text); });
        std::filesystem::current_path(TempDir());
        std::filesystem::remove("recorded.mid");
        wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
        ASSERT_EQ(View()->m_nRecState, 1);
        Receive(100, Pack(0x90, 0x3C, 0x64));
        ProcessEvents();
    }
    void TearDown() override
    {
        if (Frame() && View() && View()->m_nRecState == 1) SendCommand(ID_RECORD);
        if (Frame() && Doc()) Doc()->Modify(false);
        ProcessEvents();
        if (View()) View()->SetRecordDevices(m_saved);
        korvanel::SetErrorReporter(m_reporter);
    }
    // Everything of the document and its view has gone with the window.
    static void ExpectClosed()
    {
        EXPECT_EQ(Frame(), nullptr) << "the window stayed";
        ASSERT_NE(App().DocManager(), nullptr);
        EXPECT_TRUE(App().DocManager()->GetDocuments().empty()) << "the document outlived its window";
    }

    RecordDeviceCalls m_saved{};
    korvanel::ErrorReporter m_reporter;
    std::vector<std::string> m_errors;
};

// The window's close box (a close that may be refused), with the take still going.
void CloseBox()
{
    Frame()->Close();
}

TEST_F(RecordGuiClose, CancelKeepsTheWindowAndTheTakeGoing)
{
    wxTEST_DIALOG(CloseBox(), ExpectTakeQuestion(wxID_CANCEL));
    ProcessEvents();
    ASSERT_NE(Frame(), nullptr) << "the window went";
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->m_nRecState, 1);
    EXPECT_TRUE(g_fake.open) << "the input device was closed";
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(Doc()->m_arrTracks.empty()) << "the take became the song";
    // A note played after the answer goes on into the same take.
    Receive(500, Pack(0x90, 0x40, 0x64));
    ProcessEvents();
    // Closed again, with a recorded.mid there by now: はい, and 上書き at the overwrite
    // question, save the whole take there.
    const std::vector<uint8_t> earlier = MakeSong(480, {{72}});
    std::string error;
    ASSERT_TRUE(korvanel::WriteFileAtomic("recorded.mid", earlier, error)) << error;
    wxTEST_DIALOG(CloseBox(), wxExpectModal<wxMessageDialog>(wxID_YES).Describe("the take's question"),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("overwrite recorded.mid"));
    ProcessEvents();
    ExpectClosed();
    CSong saved;
    ASSERT_EQ(korvanel::ReadSong(FileBytes("recorded.mid"), saved).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(saved.m_arrTracks.size(), 1u);
    const std::vector<CMIDIEvent>& take = saved.m_arrTracks[0]->m_arrEvents;
    ASSERT_EQ(take.size(), 7u) << "three fixed events, two notes on, one off, the end";
    EXPECT_EQ(take[3].m_bStatus, 0x90);
    EXPECT_EQ(take[4].m_bStatus, 0x80);
    EXPECT_EQ(take[4].m_lDelta, 200);
    EXPECT_EQ(take[5].m_bData1, 0x40);
    EXPECT_TRUE(m_errors.empty());
}

// はい and いいえ, with and without a recorded.mid of an earlier take in the folder.
struct CloseAnswer {
    const char* name;
    int answer;
    bool fileThere;
};

void PrintTo(const CloseAnswer& c, std::ostream* out)
{
    *out << c.name;
}

class RecordGuiCloseAnswer : public RecordGuiClose, public testing::WithParamInterface<CloseAnswer> {};

TEST_P(RecordGuiCloseAnswer, SavesOrDropsTheTakeAndCloses)
{
    const CloseAnswer c = GetParam();
    const std::vector<uint8_t> earlier = MakeSong(480, {{72}});
    std::string error;
    if (c.fileThere) {
        ASSERT_TRUE(korvanel::WriteFileAtomic("recorded.mid", earlier, error)) << error;
    }
    if (c.answer == wxID_YES && c.fileThere) {
        wxTEST_DIALOG(CloseBox(), ExpectTakeQuestion(wxID_YES), wxExpectModal<wxMessageDialog>(wxID_YES));
    } else {
        wxTEST_DIALOG(CloseBox(), ExpectTakeQuestion(c.answer));
    }
    ProcessEvents();
    ExpectClosed();
    EXPECT_FALSE(g_fake.open) << "the input device was left open";
    EXPECT_TRUE(m_errors.empty());
    const std::vector<uint8_t> bytes = FileBytes("recorded.mid");
    if (c.answer == wxID_NO) {
        EXPECT_EQ(bytes, c.fileThere ? earlier : std::vector<uint8_t>{});
        EXPECT_FALSE(InRecentFiles("recorded.mid")) << "a take never written is in the recent files";
        return;
    }
    EXPECT_TRUE(InRecentFiles("recorded.mid"));
    CSong take;
    ASSERT_EQ(korvanel::ReadSong(bytes, take).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(take.m_arrTracks.size(), 1u);
    const std::vector<CMIDIEvent>& events = take.m_arrTracks[0]->m_arrEvents;
    ASSERT_EQ(events.size(), 6u) << "three fixed events, the note on and off, the end";
    EXPECT_EQ(events[4].m_bStatus, 0x80);
}

INSTANTIATE_TEST_SUITE_P(Answers, RecordGuiCloseAnswer,
                         testing::Values(CloseAnswer{"YesNoFile", wxID_YES, false},
                                         CloseAnswer{"YesOverAnEarlierTake", wxID_YES, true},
                                         CloseAnswer{"NoNoFile", wxID_NO, false},
                                         CloseAnswer{"NoBesideAnEarlierTake", wxID_NO, true}),
                         [](const testing::TestParamInfo<CloseAnswer>& info) { return std::string(info.param.name); });

// A close that cannot be refused (the session ends): キャンセル cannot keep the window, so
// the take, stopped as the record command stops it, is offered once more.
TEST_F(RecordGuiClose, AForcedCloseAfterCancelOffersTheTakeOnceMore)
{
    g_fake.calls.clear();
    wxTEST_DIALOG(Frame()->Close(true), ExpectTakeQuestion(wxID_CANCEL),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("the question once more"));
    ProcessEvents();
    ExpectClosed();
    ASSERT_FALSE(g_fake.calls.empty());
    EXPECT_EQ(g_fake.calls.back(), "close");
    EXPECT_FALSE(g_fake.open);
    CSong take;
    ASSERT_EQ(korvanel::ReadSong(FileBytes("recorded.mid"), take).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(take.m_arrTracks.size(), 1u);
    EXPECT_EQ(take.m_arrTracks[0]->m_arrEvents.size(), 6u);
    EXPECT_TRUE(m_errors.empty());
}

}  // namespace
