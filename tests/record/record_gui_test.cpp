// SPDX-License-Identifier: GPL-3.0-or-later
// The record command in the real frame under Xvfb, over a fake input device: the three
// states with their item texts and titles, the start message, what the start and the
// stop ask of the device, every received message turned into an event, the no-device
// and open-failure paths, close errors, and messages that arrive after the stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/dnd.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filehistory.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "document/messages_ja.h"
#include "document/smf.h"
#include "document/report.h"
#include "platform/device_choice.h"
#include "platform/profile.h"
#include "tests/gui/harness.h"
#include "view/KorvanelView.h"
#include "view/time_ruler.h"
#include "view/view_record_devices.h"
#include "tests/record/fake_input.h"
#include "tests/support/song_builder.h"

namespace {

using korvanel::test::Doc;
using korvanel::test::EventBytes;
using korvanel::test::FakeCalls;
using korvanel::test::FakeDevice;
using korvanel::test::Frame;
using korvanel::test::g_fake;
using korvanel::test::MenuText;
using korvanel::test::Pack;
using korvanel::test::ProcessEvents;
using korvanel::test::Receive;
using korvanel::test::SendCommand;
using korvanel::test::View;

const char* const kStartText =
    "録音を開始します.\r\n"
    "録音したら一旦保存して再度読み込まないと\r\n"
    "再生できません(これは仕様と称する虫です).\r\n"
    "録音は外部キーボードから行います.\r\n"
    "キーボードダイアログからは録音できません.";

wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}


// Answers a message box, checking its caption and text.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog> {
public:
    ExpectMessage(const wxString& caption, const wxString& text) : m_caption(caption), m_text(text) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetTitle(), m_caption);
        EXPECT_EQ(dlg->GetMessage(), m_text);
        EXPECT_EQ(dlg->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO), long(wxOK));
        return wxID_OK;
    }

private:
    wxString m_caption, m_text;
};

// The save question of a take under way: named after the file it will get.
class ExpectTakeQuestion : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit ExpectTakeQuestion(int answer) : m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetMessage(), U8("recorded.mid への変更を保存しますか?"));
        EXPECT_EQ(dlg->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO), long(wxYES_NO | wxCANCEL));
        return m_answer;
    }

private:
    int m_answer;
};

// Answers the framework's offer to save a modified song.
class ExpectSaveOffer : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit ExpectSaveOffer(int answer) : m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO), long(wxYES_NO | wxCANCEL));
        return m_answer;
    }

private:
    int m_answer;
};

class RecordGui : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(korvanel::test::StartApp());
        g_fake = FakeDevice{};
        m_saved = View()->RecordDevices();
        View()->SetRecordDevices(FakeCalls());
        m_savedReporter = korvanel::SetErrorReporter([this](const std::string& text) { m_errors.push_back(text); });
        std::filesystem::current_path(korvanel::test::TempDir());
        // A song on screen, so the titles show its name while recording.
        const std::string song = korvanel::test::WriteTempFile("shown.mid", korvanel::test::MakeSong(480, {{60, 62}}));
        ASSERT_TRUE(korvanel::test::OpenFile(song));
        View()->m_bThrough = true;
        ChooseInput(0, "");
    }
    void TearDown() override
    {
        if (View()->m_nRecState == 1) Stop();  // a failed test leaves no recording behind
        ProcessEvents();
        if (View()) View()->SetRecordDevices(m_saved);
        korvanel::SetErrorReporter(m_savedReporter);
    }

    // The input the application's choice holds (and the profile stores).
    static void ChooseInput(int number, const std::string& name)
    {
        korvanel::test::App().Devices().ChooseInput({number, name});
    }

    // The first record command: answers the start message.
    void Start() { wxTEST_DIALOG(SendCommand(ID_RECORD), ExpectMessage(U8("録音開始"), U8(kStartText))); }
    void Stop() { SendCommand(ID_RECORD); }

    wxString Title() const { return Frame()->GetTitle(); }
    const std::vector<CMIDIEvent>& Track() const { return Doc()->m_arrTracks.at(0)->m_arrEvents; }

    RecordDeviceCalls m_saved{};
    korvanel::ErrorReporter m_savedReporter;
    std::vector<std::string> m_errors;
};

TEST_F(RecordGui, RecordsThreeNotesIntoAOneTrackSongNamedRecordedMid)
{
    std::filesystem::remove("recorded.mid");
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音(&R)"));
    Start();
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音停止(&S)"));
    EXPECT_EQ(View()->m_nRecState, 1);
    EXPECT_EQ(Title(), U8("shown.mid - Korvanel 録音開始"));
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"open 0 callback", "out-open 0", "reset", "start"}));
    EXPECT_EQ(g_fake.instance, reinterpret_cast<uintptr_t>(static_cast<wxEvtHandler*>(View())));
    EXPECT_EQ(Doc()->m_wFormat, 0);
    EXPECT_EQ(Doc()->m_wTrackCount, 1);
    EXPECT_EQ(Doc()->m_wDivision, 1024);
    EXPECT_TRUE(Doc()->m_arrTracks.empty());
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_FALSE(korvanel::test::MenuEnabled(ID_PLAY)) << "no play while recording";
    EXPECT_EQ(View()->m_lFileSize, 0) << "サイズ= of the song shown before";
    g_fake.calls.clear();

    Receive(400, Pack(0x90, 0x3C, 0x64));
    Receive(650, Pack(0x90, 0x3C, 0x00));
    Receive(700, Pack(0x91, 0x40, 0x50));
    Receive(900, Pack(0x81, 0x40, 0x00));
    Receive(1000, Pack(0x90, 0x43, 0x60));
    ProcessEvents();
    EXPECT_EQ(Title(), U8("録音中 1000 ms - 90 43 60"));
    Receive(1532, Pack(0x90, 0x43, 0x00));
    ProcessEvents();
    // The title shows the note on as it came; song and output get the note off.
    EXPECT_EQ(Title(), U8("録音中 1532 ms - 90 43 0"));
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"out 90 3c 64", "out 80 3c 00", "out 91 40 50", "out 81 40 00",
                                                      "out 90 43 60", "out 80 43 00"}));
    g_fake.calls.clear();

    Stop();
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"stop", "reset", "close"}));
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音(&R)"));
    EXPECT_EQ(View()->m_nRecState, 0);
    ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
    const std::vector<std::vector<uint8_t>> expected = {{0xFF, 0x58, 0x04, 0x02, 0x18, 0x08},
                                                        {0xFF, 0x59, 0x00, 0x00},
                                                        {0xFF, 0x51, 0x0F, 0xA0, 0x00},
                                                        {0x90, 0x3C, 0x64},
                                                        {0x80, 0x3C, 0x00},
                                                        {0x91, 0x40, 0x50},
                                                        {0x81, 0x40, 0x00},
                                                        {0x90, 0x43, 0x60},
                                                        {0x80, 0x43, 0x00},
                                                        {0xFF, 0x2F}};
    const std::vector<int32_t> deltas = {0, 0, 0, 400, 250, 50, 200, 100, 532, 1};
    ASSERT_EQ(Track().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(EventBytes(Track()[i]), expected[i]) << "event " << i;
        EXPECT_EQ(Track()[i].m_lDelta, deltas[i]) << "event " << i;
    }
    EXPECT_EQ(Doc()->m_arrTracks[0]->m_lLength, 0);
    EXPECT_TRUE(Doc()->IsModified());
    const std::string path = (std::filesystem::current_path() / "recorded.mid").string();
    EXPECT_EQ(Doc()->GetFilename().utf8_string(), path);
    EXPECT_EQ(Doc()->GetTitle(), "recorded.mid");
    EXPECT_EQ(Title(), "recorded.mid - Korvanel");
    // The recording has a path now: play and detail information may be chosen.
    EXPECT_TRUE(korvanel::test::MenuEnabled(ID_PLAY));
    EXPECT_TRUE(korvanel::test::MenuEnabled(ID_DETAIL_INFO));
    // No file of that name yet: サイズ= shows none (not the size of the song shown before),
    // and the recent files do not list it.
    ASSERT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(View()->m_lFileSize, 0);
    wxFileHistory* history = Doc()->GetDocumentManager()->GetFileHistory();
    for (size_t i = 0; i < history->GetCount(); ++i)
        EXPECT_NE(history->GetHistoryFile(i).utf8_string(), path) << "a file not written yet is a recent one";
    // Saved, it is the most recent file, and サイズ= shows what was written.
    SendCommand(wxID_SAVE);
    EXPECT_FALSE(Doc()->IsModified());
    ASSERT_GT(history->GetCount(), 0u);
    EXPECT_EQ(history->GetHistoryFile(0).utf8_string(), path);
    EXPECT_EQ(View()->m_lFileSize, long(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}

// With the ruler shown, a take that stops is laid out on the ruler in its own bars and
// seconds, not in those of the song shown before it.
TEST_F(RecordGui, TheRulerShowsTheTakeOnceItStops)
{
    korvanel::test::PostCommand(ID_RULER);
    ASSERT_TRUE(View()->RulerShown());
    korvanel::test::PaintNow();
    const korvanel::RulerTimes* before = View()->RulerTimesNow();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->division, 480) << "shown.mid's";
    EXPECT_EQ(before->map.TempoAt(0), 500'000u) << "shown.mid's: none set, 120 beats a minute";

    Start();
    EXPECT_EQ(View()->RulerTimesNow(), nullptr) << "no ruler times while the take runs";
    Receive(400, Pack(0x90, 0x3C, 0x64));
    Receive(5000, Pack(0x90, 0x3C, 0x00));
    ProcessEvents();
    Stop();
    korvanel::test::PaintNow();
    const korvanel::RulerTimes* after = View()->RulerTimesNow();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->division, Doc()->m_wDivision);
    EXPECT_EQ(after->division, 1024);
    EXPECT_EQ(after->map.TempoAt(0), 1'024'000u) << "the take's tempo";
    EXPECT_EQ(after->map.TimeUs(5000), 5'000'000) << "a tick a millisecond, as the take was stored";
    korvanel::test::PostCommand(ID_RULER);
    EXPECT_FALSE(View()->RulerShown());
}

// What the input lost (the system was too busy) is said once the take is in the song;
// the next take counts from nothing.
TEST_F(RecordGui, MessagesTheInputLostAreSaidOnceTheTakeIsInTheSong)
{
    Start();
    Receive(10, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    g_fake.dropped = 372;
    Stop();
    EXPECT_EQ(m_errors, std::vector<std::string>{"372 個のメッセージが失われました (システムが混み合っていました)。"});
    ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
    EXPECT_EQ(EventBytes(Track().at(3)), (std::vector<uint8_t>{0x90, 0x3C, 0x64})) << "the take is kept";

    Doc()->Modify(false);
    g_fake.dropped = 0;
    Start();
    Stop();
    EXPECT_EQ(m_errors.size(), 1u) << "a take that lost nothing says nothing";
}

TEST_F(RecordGui, WithThroughOffNothingIsSentOn)
{
    View()->m_bThrough = false;
    ChooseInput(2, "");
    g_fake.count = 3;
    Start();
    Receive(10, Pack(0x90, 0x3C, 0x00));
    Receive(20, Pack(0xC2, 0x05, 0x00));
    ProcessEvents();
    Stop();
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"open 2 callback", "reset", "start", "stop", "reset", "close"}));
    ASSERT_EQ(Track().size(), 6u);
    EXPECT_EQ(EventBytes(Track()[3]), (std::vector<uint8_t>{0x80, 0x3C, 0x00}));
    EXPECT_EQ(EventBytes(Track()[4]), (std::vector<uint8_t>{0xC2, 0x05}));
}

TEST_F(RecordGui, WithNoInputDeviceTheNextCommandReturnsToReadyWithoutASong)
{
    g_fake.count = 0;
    wxTEST_DIALOG(SendCommand(ID_RECORD), ExpectMessage(U8("録音開始"), U8(kStartText)),
                  ExpectMessage("Korvanel", U8("MIDI入力デバイスがありません.")));
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音停止(&S)"));
    EXPECT_EQ(Title(), U8("shown.mid - Korvanel 録音開始"));
    EXPECT_TRUE(g_fake.calls.empty());

    Stop();
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音(&R)"));
    EXPECT_EQ(View()->m_nRecState, 0);
    // The song emptied at the start is untitled now; no state text is left behind.
    EXPECT_EQ(Title(), U8("無題 - Korvanel"));
    EXPECT_TRUE(g_fake.calls.empty());
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(Doc()->m_arrTracks.empty());
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_NE(Doc()->GetTitle(), "recorded.mid");
}

TEST_F(RecordGui, WhenTheOpenFailsTheSongHoldsOnlyTheFixedEventsAndTheStopReportsTheHandle)
{
    g_fake.openResult = MMSYSERR_ALLOCATED;
    std::string text;
    midiGetErrorText(MMSYSERR_ALLOCATED, text);
    ASSERT_FALSE(text.empty());
    wxTEST_DIALOG(SendCommand(ID_RECORD), ExpectMessage(U8("録音開始"), U8(kStartText)),
                  ExpectMessage(U8("midiInOpen ()エラー"), wxString::FromUTF8(korvanel::JapaneseMessage(text))));
    EXPECT_NE(korvanel::JapaneseMessage(text), text) << "the window says it in Japanese";
    EXPECT_EQ(View()->m_nRecState, 1);
    Stop();
    EXPECT_EQ(m_errors, (std::vector<std::string>{"midiOutClose:指定されたﾃﾞﾊﾞｲｽﾊﾝﾄﾞﾙが無効."}));
    ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
    EXPECT_EQ(Track().size(), 4u);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音(&R)"));
}

// The input is found by its name when the take starts, wherever the list has it now;
// a name that no input has is refused in plain words, and nothing else is opened.
TEST_F(RecordGui, TheChosenInputIsOpenedByItsNameAndAMissingOneIsRefused)
{
    const struct {
        int number;          // as chosen
        std::string name;    // as chosen
        uint32_t count;      // inputs now
        const char* opened;  // the open asked, or null: refused
    } cases[] = {
        {0, korvanel::test::FakeName(2), 3, "open 2 callback"},  // others came before it
        {2, korvanel::test::FakeName(0), 3, "open 0 callback"},  // others before it went
        {1, "", 3, "open 1 callback"},                           // no name: the number
        {1, "Gone Keyboard", 3, nullptr},                        // never input 1 instead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.number));
        g_fake = FakeDevice{};
        g_fake.count = c.count;
        m_errors.clear();
        ChooseInput(c.number, c.name);
        Start();
        if (c.opened) {
            ASSERT_FALSE(g_fake.calls.empty());
            EXPECT_EQ(g_fake.calls[0], c.opened);
            EXPECT_TRUE(m_errors.empty());
        } else {
            EXPECT_TRUE(g_fake.calls.empty()) << "a device was opened in place of the chosen one";
            EXPECT_EQ(m_errors, (std::vector<std::string>{korvanel::MissingDeviceText(false, c.name)}));
            EXPECT_EQ(korvanel::JapaneseMessage(m_errors.at(0)),
                      "MIDI設定で選んだMIDI入力 \"Gone Keyboard\" がありません (取り外されたか、そのプログラムが"
                      "終了しています)。もう一度起動するか、MIDI設定で別の入力を選んでください。");
        }
        Stop();
        EXPECT_EQ(View()->m_nRecState, 0);
        EXPECT_EQ(Doc()->m_arrTracks.size(), c.opened ? 1u : 0u);
        Doc()->Modify(false);
    }
}

TEST_F(RecordGui, ACloseWithBuffersStillQueuedIsReportedAndTheSongFinished)
{
    g_fake.closeResult = MIDIERR_STILLPLAYING;
    Start();
    Receive(5, Pack(0xB0, 0x40, 0x7F));
    ProcessEvents();
    Stop();
    EXPECT_EQ(m_errors, (std::vector<std::string>{"midiOutClose:バッファがまだキューに残っている."}));
    EXPECT_EQ(Track().size(), 5u);
    EXPECT_EQ(Track().back().m_bData1, 0x2F);
}

TEST_F(RecordGui, MessagesThatArriveAfterTheStopAreDropped)
{
    Start();
    Receive(100, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    // Posted before the close, handled after the stop.
    Receive(200, Pack(0x90, 0x3E, 0x64));
    Receive(300, Pack(0x90, 0x40, 0x64));
    Stop();
    const wxString titleAfterStop = Title();
    ProcessEvents();
    ASSERT_EQ(Track().size(), 5u);
    EXPECT_EQ(Track()[3].m_bData1, 0x3C);
    EXPECT_EQ(Track().back().m_bData1, 0x2F);
    EXPECT_EQ(Title(), titleAfterStop);
}

TEST_F(RecordGui, MessagesOfTheLastRecordingNeverReachTheNextOne)
{
    Start();
    Receive(100, Pack(0x90, 0x3C, 0x64));
    Stop();
    // A new recording starts before the old device's message has been handled.
    wxTEST_DIALOG(SendCommand(ID_RECORD), ExpectSaveOffer(wxID_NO), ExpectMessage(U8("録音開始"), U8(kStartText)));
    ProcessEvents();
    Receive(40, Pack(0x90, 0x48, 0x64));
    ProcessEvents();
    Stop();
    ASSERT_EQ(Track().size(), 5u);
    EXPECT_EQ(Track()[3].m_bData1, 0x48);
    EXPECT_EQ(Track()[3].m_lDelta, 40);
}

}  // namespace

namespace {

TEST_F(RecordGui, AnUnsavedRecordingIsOfferedForSavingBeforeTheNextOneEmptiesTheSong)
{
    Start();
    Receive(100, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    Stop();
    ASSERT_TRUE(Doc()->IsModified());
    g_fake.calls.clear();
    // Cancel: nothing changes, the recording stays.
    wxTEST_DIALOG(SendCommand(ID_RECORD), ExpectSaveOffer(wxID_CANCEL));
    EXPECT_EQ(View()->m_nRecState, 0);
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音(&R)"));
    EXPECT_TRUE(g_fake.calls.empty());
    ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
    EXPECT_EQ(Track().size(), 5u);
    // Yes: saved to recorded.mid, then the new recording starts.
    wxTEST_DIALOG(SendCommand(ID_RECORD), ExpectSaveOffer(wxID_YES), ExpectMessage(U8("録音開始"), U8(kStartText)));
    EXPECT_EQ(View()->m_nRecState, 1);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes("recorded.mid", bytes, error)) << error;
    CSong saved;
    ASSERT_EQ(korvanel::ReadSong(bytes, saved).code, korvanel::kLoadHeaderOk);
    ASSERT_EQ(saved.m_arrTracks.size(), 1u);
    EXPECT_EQ(saved.m_arrTracks[0]->m_arrEvents.size(), 5u);
    EXPECT_EQ(saved.m_arrTracks[0]->m_arrEvents[3].m_lDelta, 100);
    Stop();
}

// 上書き保存 of a take whose file cannot be written: the reason in a box, and the take
// stays in the document, modified, under its name, for another try.
TEST_F(RecordGui, AFailedSaveOfATakeKeepsItModified)
{
    const struct {
        const char* what;
        void (*block)();
        const char* says;
        bool asksFirst;  // an existing file the take was never written to: the overwrite question
    } cases[] = {
        {"a folder of that name", [] { std::filesystem::create_directory("recorded.mid"); }, "it is a folder", false},
        {"a read-only file",
         [] {
             std::FILE* file = std::fopen("recorded.mid", "wb");
             if (file) std::fclose(file);
             std::filesystem::permissions("recorded.mid", std::filesystem::perms::owner_read);
         },
         "read-only", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("recorded.mid");
        Start();
        Receive(100, Pack(0x90, 0x3C, 0x64));
        ProcessEvents();
        Stop();
        ASSERT_TRUE(Doc()->IsModified());
        c.block();
        m_errors.clear();
        if (c.asksFirst) {
            wxTEST_DIALOG(SendCommand(wxID_SAVE), wxExpectModal<wxMessageDialog>(wxID_YES));
        } else {
            SendCommand(wxID_SAVE);
        }
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_NE(m_errors[0].find("recorded.mid"), std::string::npos) << m_errors[0];
        EXPECT_NE(m_errors[0].find(c.says), std::string::npos) << m_errors[0];
        EXPECT_TRUE(Doc()->IsModified());
        ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
        EXPECT_EQ(Track().size(), 5u);
        EXPECT_EQ(Track()[3].m_bData1, 0x3C);
        EXPECT_EQ(Doc()->GetTitle(), "recorded.mid");
        // Freed again, the same command saves the take.
        std::filesystem::remove_all("recorded.mid");
        SendCommand(wxID_SAVE);
        EXPECT_FALSE(Doc()->IsModified());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(korvanel::ReadFileBytes("recorded.mid", bytes, error)) << error;
        Doc()->Modify(false);
    }
    std::filesystem::remove_all("recorded.mid");
}

}  // namespace

namespace {

// A take in progress is never lost nor merged into another song: New, Open, a recent
// file or a dropped file first offer it for saving; はい stops it as the record command
// does and saves it, いいえ drops it.
TEST_F(RecordGui, NewDuringATakeStopsItAndOffersItForSaving)
{
    std::filesystem::remove("recorded.mid");
    Start();
    Receive(100, Pack(0x90, 0x3C, 0x64));
    Receive(300, Pack(0x80, 0x3C, 0x00));
    ProcessEvents();
    wxTEST_DIALOG(SendCommand(wxID_NEW), ExpectTakeQuestion(wxID_YES));
    EXPECT_EQ(View()->m_nRecState, 0);
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音(&R)"));
    EXPECT_EQ(g_fake.calls.back(), "close");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes("recorded.mid", bytes, error)) << error;
    CSong saved;
    ASSERT_EQ(korvanel::ReadSong(bytes, saved).code, korvanel::kLoadHeaderOk);
    EXPECT_EQ(saved.m_wTrackCount, 1);
    EXPECT_EQ(saved.m_wDivision, 1024);
    ASSERT_EQ(saved.m_arrTracks.size(), 1u);
    EXPECT_EQ(saved.m_arrTracks[0]->m_arrEvents.size(), 6u);
    // The new song is empty and unchanged.
    EXPECT_TRUE(Doc()->m_arrTracks.empty());
    EXPECT_FALSE(Doc()->IsModified());
}

// はい ends the take before it is saved: when the save then does not happen (Save As
// cancelled instead of replacing an earlier recorded.mid), New does not go ahead and the
// take is the song, changed, under its name.
TEST_F(RecordGui, AYesWhoseSaveIsCancelledKeepsTheEndedTakeAsTheSong)
{
    const std::vector<uint8_t> earlier = korvanel::test::MakeSong(480, {{72}});
    std::string error;
    ASSERT_TRUE(korvanel::WriteFileAtomic("recorded.mid", earlier, error)) << error;
    Start();
    Receive(100, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    wxTEST_DIALOG(SendCommand(wxID_NEW), ExpectTakeQuestion(wxID_YES),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("overwrite recorded.mid"),
                  wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
    EXPECT_EQ(View()->m_nRecState, 0);
    EXPECT_FALSE(g_fake.open);
    ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
    EXPECT_EQ(Track().size(), 5u);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetTitle(), "recorded.mid");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(korvanel::ReadFileBytes("recorded.mid", bytes, error)) << error;
    EXPECT_EQ(bytes, earlier);
    Doc()->Modify(false);
    std::filesystem::remove("recorded.mid");
}

// While the start box waits, the song shown is already empty: the time pane no longer
// gives the length of the song that was there.
class ExpectStartWithPane : public ExpectMessage {
public:
    explicit ExpectStartWithPane(wxString& pane) : ExpectMessage(U8("録音開始"), U8(kStartText)), m_pane(pane) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        m_pane = Frame()->GetStatusBar()->GetStatusText(5);
        return ExpectMessage::OnInvoked(dlg);
    }

private:
    wxString& m_pane;
};

TEST_F(RecordGui, TheStartBoxShowsNoTimeOfTheSongBefore)
{
    const wxString before = Frame()->GetStatusBar()->GetStatusText(5);
    ASSERT_FALSE(before.empty());
    wxString during;
    wxTEST_DIALOG(SendCommand(ID_RECORD), ExpectStartWithPane(during));
    EXPECT_NE(during, before);
    Stop();
}

TEST_F(RecordGui, OpeningAFileDuringATakeKeepsTheTakeApart)
{
    const std::string three =
        korvanel::test::WriteTempFile("three tracks.mid", korvanel::test::MakeSong(96, {{60}, {62}, {64}}));
    wxFileHistory* history = Doc()->GetDocumentManager()->GetFileHistory();
    for (size_t i = history->GetCount(); i-- > 0;)
        if (wxFileName(history->GetHistoryFile(i)).GetFullName() == "recorded.mid") history->RemoveFileFromHistory(i);
    Start();
    Receive(100, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    // No: the take is dropped, and the file opens as it is, with its own three tracks only.
    bool opened = false;
    wxTEST_DIALOG(opened = korvanel::test::App().OpenFile(three), ExpectSaveOffer(wxID_NO));
    EXPECT_TRUE(opened);
    EXPECT_EQ(View()->m_nRecState, 0);
    EXPECT_EQ(MenuText(ID_RECORD), U8("録音(&R)"));
    EXPECT_FALSE(g_fake.open);
    EXPECT_EQ(Doc()->m_wTrackCount, 3);
    EXPECT_EQ(Doc()->m_arrTracks.size(), 3u);
    EXPECT_EQ(Doc()->m_wDivision, 96);
    EXPECT_FALSE(Doc()->IsModified());
    for (size_t i = 0; i < history->GetCount(); ++i)
        EXPECT_NE(wxFileName(history->GetHistoryFile(i)).GetFullName(), "recorded.mid") << "a take never written";
}

// Cancel at 開く's file dialog or at the save question of 開く, 新規作成, a recent file or a
// dropped file changes nothing: the take goes on, and a key released afterwards ends
// its note in the same take.
TEST_F(RecordGui, CancellingNewOrOpenLeavesTheTakeGoing)
{
    const std::string other = korvanel::test::WriteTempFile("other.mid", korvanel::test::MakeSong(96, {{64}}));
    const wxString otherPath = wxString::FromUTF8(other);
    const struct {
        const char* what;
        std::function<void()> cancel;
    } cases[] = {
        {"開く, its file dialog",
         [&] { wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(otherPath, wxID_CANCEL)); }},
        {"開く, the save question",
         [&] {
             wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(otherPath),
                           ExpectTakeQuestion(wxID_CANCEL));
         }},
        {"新規作成", [] { wxTEST_DIALOG(SendCommand(wxID_NEW), ExpectTakeQuestion(wxID_CANCEL)); }},
        {"a recent file",
         [&] {
             Doc()->GetDocumentManager()->AddFileToHistory(otherPath);  // the first entry
             wxTEST_DIALOG(SendCommand(wxID_FILE1), ExpectTakeQuestion(wxID_CANCEL));
         }},
        {"a dropped file",
         [&] {
             auto* target = dynamic_cast<wxFileDropTarget*>(Frame()->GetDropTarget());
             ASSERT_NE(target, nullptr);
             wxArrayString files;
             files.Add(otherPath);
             target->OnDropFiles(10, 10, files);
             wxTEST_DIALOG(ProcessEvents(), ExpectTakeQuestion(wxID_CANCEL));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        Receive(100, Pack(0x90, 0x3C, 0x64));
        ProcessEvents();
        const wxString title = Title();
        g_fake.calls.clear();
        c.cancel();
        ProcessEvents();
        EXPECT_EQ(View()->m_nRecState, 1);
        EXPECT_EQ(MenuText(ID_RECORD), U8("録音停止(&S)"));
        EXPECT_TRUE(g_fake.open);
        EXPECT_TRUE(g_fake.calls.empty()) << g_fake.calls.front();
        EXPECT_TRUE(Doc()->m_arrTracks.empty()) << "the take became the song";
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(Title(), title);
        Receive(300, Pack(0x80, 0x3C, 0x00));
        ProcessEvents();
        Stop();
        ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
        ASSERT_EQ(Track().size(), 6u);
        EXPECT_EQ(EventBytes(Track()[3]), (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
        EXPECT_EQ(EventBytes(Track()[4]), (std::vector<uint8_t>{0x80, 0x3C, 0x00}));
        EXPECT_EQ(Track()[4].m_lDelta, 200);
        EXPECT_TRUE(m_errors.empty());
        // The next take starts over this one unsaved.
        Doc()->Modify(false);
    }
}

// Answers the overwrite question of Save.
class ExpectOverwrite : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit ExpectOverwrite(int answer) : m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetMessage(), U8("recorded.mid は既に存在します。\n上書きしますか?"));
        return m_answer;
    }

private:
    int m_answer;
};

// recorded.mid of an earlier take is not replaced by Save without a question.
TEST_F(RecordGui, SaveAsksBeforeReplacingAnEarlierTake)
{
    const std::vector<uint8_t> earlier = korvanel::test::MakeSong(480, {{72}});
    {
        std::FILE* file = std::fopen("recorded.mid", "wb");
        ASSERT_TRUE(file);
        std::fwrite(earlier.data(), 1, earlier.size(), file);
        std::fclose(file);
    }
    auto fileBytes = [](const std::string& path) {
        std::vector<uint8_t> bytes;
        std::string error;
        korvanel::ReadFileBytes(path, bytes, error);
        return bytes;
    };
    Start();
    Receive(100, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    Stop();
    // No: Save As instead, under another name.
    const std::string other = (std::filesystem::current_path() / "take two.mid").string();
    wxTEST_DIALOG(SendCommand(wxID_SAVE), ExpectOverwrite(wxID_NO),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(other)));
    EXPECT_EQ(fileBytes("recorded.mid"), earlier);
    EXPECT_FALSE(fileBytes(other).empty());
    EXPECT_EQ(Doc()->GetFilename().utf8_string(), other);
    EXPECT_FALSE(Doc()->IsModified());

    // Yes replaces it; once written there, Save asks no more.
    Start();
    Receive(50, Pack(0x90, 0x40, 0x64));
    ProcessEvents();
    Stop();
    wxTEST_DIALOG(SendCommand(wxID_SAVE), ExpectOverwrite(wxID_YES));
    EXPECT_NE(fileBytes("recorded.mid"), earlier);
    EXPECT_EQ(View()->m_lFileSize, long(fileBytes("recorded.mid").size())) << "サイズ= of the file replaced";
    Doc()->Modify(true);
    SendCommand(wxID_SAVE);
    EXPECT_FALSE(Doc()->IsModified());
}

}  // namespace

// While recording, each event is drawn as it arrives, as the recorded song will be drawn
// after the stop; the view follows the latest one.
TEST_F(RecordGui, EachEventAppearsAsItArrivesAndTheViewFollowsTheLatest)
{
    using korvanel::test::CanvasPixels;
    using korvanel::test::PaintNow;
    for (int i = 0; i < 4; ++i) SendCommand(ID_ZOOM_IN_X);
    ASSERT_EQ(View()->m_nZoomX, 16u);
    Start();
    ProcessEvents();
    const wxImage empty = CanvasPixels();
    const korvanel::LaneSpan lanes = View()->Lanes();
    ASSERT_GT(lanes.bottom, lanes.top);
    const int yMid = lanes.top + 40;  // the middle of the one lane, where middle C sits
    auto dark = [](const wxImage& image, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += image.GetRed(x, y) < 128;
        return n;
    };
    // The song to be is shown at once: its first line and its lane.
    EXPECT_GT(dark(empty, 0, 0, 200, lanes.top), 0);

    // Middle C at 4096 ms: quarter 4 of 1024 ticks, x 64 at zoom 16.
    Receive(4096, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    const wxImage one = CanvasPixels();
    EXPECT_GT(dark(one, 64, yMid, 69, yMid + 4), dark(empty, 64, yMid, 69, yMid + 4)) << "the note's ellipse";
    // The strip repainted for it shows what a whole paint shows.
    PaintNow();
    const wxImage whole = CanvasPixels();
    EXPECT_TRUE(std::equal(one.GetData(), one.GetData() + one.GetWidth() * one.GetHeight() * 3, whole.GetData()));

    // A note far to the right: the view scrolls to it.
    Receive(102400, Pack(0x90, 0x40, 0x64));  // quarter 100, x 1600
    ProcessEvents();
    int unitX = 0, unitY = 0, startX = 0, startY = 0;
    View()->Canvas()->GetScrollPixelsPerUnit(&unitX, &unitY);
    View()->Canvas()->GetViewStart(&startX, &startY);
    const int left = startX * unitX, width = View()->Canvas()->GetClientSize().x;
    EXPECT_LE(left, 1600);
    EXPECT_GT(left + width, 1605);
    const wxImage far = CanvasPixels();
    EXPECT_GT(dark(far, 1600 - left, yMid - 4, 1605 - left, yMid), 0) << "E above middle C, in sight";

    Stop();
    ProcessEvents();
    ASSERT_EQ(Doc()->m_arrTracks.size(), 1u);
    EXPECT_EQ(Track().size(), 3u + 2u + 1u);
}

namespace {

// The click's item sits in the options menu, after the MIDI settings.
TEST_F(RecordGui, TheClickItemTogglesAndIsStored)
{
    wxMenuBar* bar = Frame()->GetMenuBar();
    wxMenuItem* item = bar->FindItem(ID_CLICK_RECORD);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetItemLabel().utf8_string(), "クリック付き録音(&C)");
    EXPECT_EQ(item->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(item->GetMenu(), bar->GetMenu(1));
    View()->m_bClickRecord = false;
    EXPECT_FALSE(korvanel::test::MenuChecked(ID_CLICK_RECORD));
    SendCommand(ID_CLICK_RECORD);
    EXPECT_TRUE(korvanel::test::MenuChecked(ID_CLICK_RECORD));
    EXPECT_EQ(korvanel::ProfileReadInt("Korvanel", "bClickRecord", -1), 1);
    // Read back as the next document's initial update reads it.
    View()->m_bClickRecord = false;
    korvanel::test::SendCommand(wxID_NEW);
    ProcessEvents();
    EXPECT_TRUE(View()->m_bClickRecord);
    SendCommand(ID_CLICK_RECORD);
    EXPECT_FALSE(korvanel::test::MenuChecked(ID_CLICK_RECORD));
    EXPECT_EQ(korvanel::ProfileReadInt("Korvanel", "bClickRecord", -1), 0);
}

// With the click on, the rhythm machine's values start it on the output; the take is
// in its bars, tick 0 on the beat after the count-in, and the click stops with the take.
TEST_F(RecordGui, ATakeToTheClickIsInItsBars)
{
    View()->m_bClickRecord = true;
    View()->m_strTempo = "100";
    View()->m_strRhythm = "2:ワルツ";
    View()->m_strCh1 = "10";
    View()->m_strPitch1 = "76";
    View()->m_strCh2 = "10";
    View()->m_strPitch2 = "77";
    // The output's clock reads 50 s as the input starts; the count-in's first beat is at
    // 50.02 s, so the take's first beat comes 1.82 s after the input's 0.
    Start();
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"open 0 callback", "out-open 0", "click-start 100 3 10/76 10/77",
                                                      "reset", "start"}));
    EXPECT_EQ(Doc()->m_wDivision, 480);
    g_fake.calls.clear();
    Receive(900, Pack(0x90, 0x3A, 0x64));  // a note over before the take: goes
    Receive(950, Pack(0x80, 0x3A, 0x00));
    Receive(1000, Pack(0x90, 0x3B, 0x64));         // during the count-in: tick 0
    Receive(1820, Pack(0x90, 0x3C, 0x64));         // the take's first beat
    Receive(1820 + 600, Pack(0x90, 0x3C, 0x00));   // beat 1: tick 480
    Receive(1820 + 1500, Pack(0x90, 0x40, 0x50));  // beat 2 and a half: tick 1200
    ProcessEvents();
    EXPECT_EQ(Title(), U8("録音中 3320 ms - 90 40 50")) << "the title keeps the input's milliseconds";
    Stop();
    ProcessEvents();
    EXPECT_EQ(g_fake.calls,
              (std::vector<std::string>{"out 90 3a 64", "out 80 3a 00", "out 90 3b 64", "out 90 3c 64", "out 80 3c 00",
                                        "out 90 40 50", "stop", "reset", "close", "click-stop"}));
    const std::vector<std::vector<uint8_t>> expected = {{0xFF, 0x58, 0x03, 0x02, 0x18, 0x08},
                                                        {0xFF, 0x59, 0x00, 0x00},
                                                        {0xFF, 0x51, 0x09, 0x27, 0xC0},
                                                        {0x90, 0x3B, 0x64},
                                                        {0x90, 0x3C, 0x64},
                                                        {0x80, 0x3C, 0x00},
                                                        {0x90, 0x40, 0x50},
                                                        {0xFF, 0x2F}};
    const std::vector<int32_t> deltas = {0, 0, 0, 0, 0, 480, 720, 1};
    ASSERT_EQ(Track().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(EventBytes(Track()[i]), expected[i]) << "event " << i;
        EXPECT_EQ(Track()[i].m_lDelta, deltas[i]) << "event " << i;
    }
    // Saved and read back: the header and the bars as they were.
    const std::vector<uint8_t> bytes = korvanel::WriteSong(*Doc());
    CSong back;
    ASSERT_EQ(korvanel::ReadSong(bytes, back).code, korvanel::kLoadHeaderOk);
    EXPECT_EQ(back.m_wDivision, 480);
    ASSERT_EQ(back.m_arrTracks.size(), 1u);
    EXPECT_EQ(back.m_arrTracks[0]->m_arrEvents, Track());

    // Click off again: the next take is exactly as without the click.
    View()->m_bClickRecord = false;
    Doc()->Modify(false);  // no save question for the take above
    g_fake.calls.clear();
    Start();
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"open 0 callback", "out-open 0", "reset", "start"}));
    EXPECT_EQ(Doc()->m_wDivision, 1024);
    Receive(1820, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    Stop();
    ASSERT_EQ(Track().size(), 5u);
    EXPECT_EQ(EventBytes(Track()[2]), (std::vector<uint8_t>{0xFF, 0x51, 0x0F, 0xA0, 0x00}));
    EXPECT_EQ(Track()[3].m_lDelta, 1820);
    EXPECT_EQ(std::count(g_fake.calls.begin(), g_fake.calls.end(), "click-stop"), 0);
}

// While recording, the time pane shows the time of the latest event: a take to the
// click counts its ticks through the click's tempo, a take without it a millisecond a
// tick.
TEST_F(RecordGui, TheTimePaneShowsTheTakesOwnTime)
{
    auto timePane = [] { return Frame()->GetStatusBar()->GetStatusText(kTimePane).utf8_string(); };
    View()->m_strRhythm = "2:ワルツ";  // a count-in of three beats
    struct Row {
        int tempo;
        const char* shown;  // a note two and a half beats after the take's first beat
    };
    for (const Row row : {Row{60, "0:02.5"}, Row{100, "0:01.5"}, Row{200, "0:00.7"}}) {
        SCOPED_TRACE(row.tempo);
        View()->m_bClickRecord = true;
        View()->m_strTempo = std::to_string(row.tempo);
        Doc()->Modify(false);
        Start();
        ASSERT_EQ(Doc()->m_wDivision, 480);
        // The count-in's first beat is 20 ms after the input's 0 (the fake's clocks).
        const uint32_t beatMs = uint32_t(60'000 / row.tempo);
        Receive(20 + 3 * beatMs + beatMs * 5 / 2, Pack(0x90, 0x3C, 0x64));
        ProcessEvents();
        EXPECT_EQ(timePane(), row.shown);
        Stop();
        ProcessEvents();
    }
    View()->m_bClickRecord = false;
    Doc()->Modify(false);
    Start();
    ASSERT_EQ(Doc()->m_wDivision, 1024);
    Receive(1820, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    EXPECT_EQ(timePane(), "0:01.8");
    Stop();
}

// An output that cannot sound the click: said so, and the take goes on without it.
TEST_F(RecordGui, AClickThatCannotSoundIsReportedAndTheTakeIsInMilliseconds)
{
    View()->m_bClickRecord = true;
    g_fake.clickResult = MMSYSERR_NODRIVER;
    Start();
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].rfind("クリックを鳴らせません: ", 0), 0u) << m_errors[0];
    EXPECT_NE(m_errors[0].find("クリックなしで録音します。"), std::string::npos) << m_errors[0];
    EXPECT_EQ(Doc()->m_wDivision, 1024);
    Receive(300, Pack(0x90, 0x3C, 0x64));
    ProcessEvents();
    Stop();
    ASSERT_EQ(Track().size(), 5u);
    EXPECT_EQ(Track()[3].m_lDelta, 300);
    EXPECT_EQ(std::count(g_fake.calls.begin(), g_fake.calls.end(), "click-stop"), 0);
    View()->m_bClickRecord = false;
}

}  // namespace
