// SPDX-License-Identifier: GPL-3.0-or-later
// The detail-information dialog through the real application: View > 詳細情報(&I) on a
// loaded file, its rows, "Log" with Yes / No / a read-only log, Esc and "&Close".
// Modal boxes are answered with wxTEST_DIALOG; the dialog itself is shown without a
// modal loop and driven by its controls.
#include <gtest/gtest.h>
#include <fontconfig/fontconfig.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "text/cp932.h"
#include "sarbelin/listing.h"
#include "sarbelin/sarbelin.h"
#include "ui/dialog_font.h"
#include "tests/gui/harness.h"

using namespace korvanel::test;

namespace {

// Ids by which the tests find the dialog's Log button and its list. They must equal the numbers
// the dialog gives these controls, since FindWindow returns null for an id that no control has.
constexpr int kLogId = 1000;
constexpr int kListId = 1001;
// Built on the source folder, not the current one, because SetUp changes the current folder before
// it opens the file. The listing's first row must show this same string.
const std::string kFixture = std::string(KORVANEL_SOURCE_DIR) + "/tests/sarbelin/fixtures/song-sjis.mid";

wxString U(const char* text)
{
    return wxString::FromUTF8(text);
}

// The detail dialog, worked by a function that returns how it ended.
class WorkDetail : public wxExpectModalBase<wxDialog, WorkDetail> {
public:
    explicit WorkDetail(std::function<int(wxDialog*)> work) : m_work(std::move(work)) {}

protected:
    // wxTEST_DIALOG has this called when the program asks for ShowModal, and the returned number
    // becomes ShowModal's result. No modal loop runs meanwhile.
    int OnInvoked(wxDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetTitle(), U("SMF詳細情報"));
        dlg->Show();  // runs the dialog's initialisation, as the modal run would
        return m_work(dlg);
    }

private:
    std::function<int(wxDialog*)> m_work;
};

// A message box of the dialog, checked and answered.
class AnswerBox : public wxExpectModalBase<wxMessageDialog, AnswerBox> {
public:
    AnswerBox(wxString message, long icon, int answer) : m_message(std::move(message)), m_icon(icon), m_answer(answer)
    {}

protected:
    // The checks are EXPECTs, so a wrong text or icon is reported and the dialog still gets
    // m_answer as the button pressed.
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_TRUE(box->GetMessage().StartsWith(m_message)) << box->GetMessage().utf8_string();
        EXPECT_EQ(box->GetCaption(), U("MIDIファイル詳細情報"));
        EXPECT_EQ(box->GetMessageDialogStyle() & wxICON_MASK, m_icon);
        return m_answer;
    }

private:
    wxString m_message;
    long m_icon;
    int m_answer;
};

AnswerBox LogPrompt(int answer)
{
    return AnswerBox(U("ファイル SMF.log に出力します."), wxICON_NONE, answer);
}

// Sends the event to the button's own handler, from where a command event travels up to the
// dialog. ProcessEvent returns only when the handling is over, so a box that Log opens appears
// inside this call; that is why those clicks stand inside wxTEST_DIALOG.
void Click(wxWindow* dlg, int id)
{
    wxWindow* button = dlg->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// A file that cannot be opened reads as an empty string, so a match with non-empty text also
// proves that the file is there.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

wxListCtrl* List(wxDialog* dlg)
{
    return dynamic_cast<wxListCtrl*>(dlg->FindWindow(kListId));
}

// Opens the fixture song in the real frame and builds the expected listing from that same
// document; the tests compare what the dialog shows and writes with it. A failed ASSERT in SetUp
// skips the test body, but TearDown still runs.
class DetailDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartApp());
        // "SMF.log" goes to the current folder: one of this test's own.
        m_dir = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_dir);
        // Saved before the change so that TearDown can put it back: the current folder belongs to
        // the whole process and would carry over into the next test.
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        ASSERT_TRUE(OpenFile(kFixture));
        ASSERT_TRUE(MenuEnabled(ID_DETAIL_INFO));
        m_expected = korvanel::BuildListing(kFixture, *Doc());
        const auto bytes = m_expected.LogBytes();
        m_log.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void TearDown() override
    {
        ::chmod(Log().c_str(), 0644);
        std::filesystem::current_path(m_oldDir);
    }

    std::string Log() const { return m_dir + "/SMF.log"; }
    bool LogExists() const { return std::filesystem::exists(Log()); }

    // Opens the dialog through the menu and works it.
    void OpenDetail(std::function<int(wxDialog*)> work)
    {
        // The dialog is worked to its end within SendCommand, so the lambdas may capture the
        // test's locals by reference.
        wxTEST_DIALOG(SendCommand(ID_DETAIL_INFO), WorkDetail(std::move(work)));
        ProcessEvents();
        EXPECT_FALSE(Doc()->IsModified());
    }

    std::string m_dir;
    std::filesystem::path m_oldDir;
    korvanel::Listing m_expected;
    std::string m_log;  // the bytes "SMF.log" must hold
};

TEST_F(DetailDialogTest, OpensFromTheMenuOverTheFrameWithEveryLineDecoded)
{
    OpenDetail([&](wxDialog* dlg) -> int {
        EXPECT_EQ(dlg->GetParent(), static_cast<wxWindow*>(Frame()));
        EXPECT_FALSE(dlg->HasFlag(wxCLOSE_BOX) || dlg->HasFlag(wxSYSTEM_MENU)) << "no close box";
        // Sizes and positions are given in dialog units and converted through the dialog itself,
        // so the expected pixels follow its font.
        EXPECT_EQ(dlg->GetClientSize(), dlg->ConvertDialogToPixels(wxSize(296, 167)));

        auto* close = dynamic_cast<wxButton*>(dlg->FindWindow(wxID_OK));
        auto* log = dynamic_cast<wxButton*>(dlg->FindWindow(kLogId));
        wxListCtrl* list = List(dlg);
        EXPECT_TRUE(close && log && list);
        // ASSERT_* returns no value and cannot be used in a lambda that returns int, so missing
        // controls end the work by hand before they are dereferenced.
        if (!close || !log || !list) return wxID_CANCEL;
        EXPECT_EQ(close->GetLabel(), "&Close");
        EXPECT_EQ(dlg->GetDefaultItem(), close);
        EXPECT_EQ(log->GetLabel(), "Log");
        EXPECT_EQ(close->GetRect(),
                  wxRect(dlg->ConvertDialogToPixels(wxPoint(256, 144)), dlg->ConvertDialogToPixels(wxSize(38, 19))));
        EXPECT_EQ(log->GetPosition(), dlg->ConvertDialogToPixels(wxPoint(256, 116)));
        EXPECT_EQ(list->GetRect(),
                  wxRect(dlg->ConvertDialogToPixels(wxPoint(5, 6)), dlg->ConvertDialogToPixels(wxSize(244, 157))));
        EXPECT_TRUE(list->HasFlag(wxLC_VIRTUAL)) << "rows are drawn on demand";

        // Every row, decoded from the listing's CP932 bytes.
        EXPECT_EQ(list->GetItemCount(), 29);
        EXPECT_EQ(size_t(list->GetItemCount()), m_expected.LineCount());
        for (long i = 0; i < list->GetItemCount(); ++i)
            EXPECT_EQ(list->GetItemText(i).utf8_string(), korvanel::Cp932ToUtf8(m_expected.Line(size_t(i)))) << i;
        EXPECT_EQ(list->GetItemText(0), U("ファイル名=") + wxString::FromUTF8(kFixture));
        // Rows 0 to 4 are the path, the format, the track count, the division and the first
        // track's heading, so row 5 is the first event.
        EXPECT_EQ(list->GetItemText(5), U("<     0>  ﾃｽﾄ曲 ｿﾝｸﾞ"));
        EXPECT_EQ(list->GetItemText(20), U("<   240>  ｶﾞ"));
        EXPECT_EQ(list->GetItemText(21), U("<   240> ﾉｰﾄｵﾝ 90 3C 00"));

        // With no modal loop to leave, closing shows as a hidden dialog with its return code set;
        // that code is then passed on as ShowModal's result.
        Click(dlg, wxID_OK);
        EXPECT_FALSE(dlg->IsShown());
        return dlg->GetReturnCode();
    });
    EXPECT_FALSE(LogExists()) << "closing writes nothing";
}

TEST_F(DetailDialogTest, LogYesWritesTheLinesAgainYesReplacesNoLeavesTheFileAlone)
{
    OpenDetail([&](wxDialog* dlg) -> int {
        wxTEST_DIALOG(Click(dlg, kLogId), LogPrompt(wxID_YES));
        const std::string first = Read(Log());
        EXPECT_EQ(first, m_log);
        size_t pairs = 0;
        // Each search starts two bytes after the last hit, past its CR LF, so every pair is
        // counted once.
        for (size_t at = first.find("\r\n"); at != std::string::npos; at = first.find("\r\n", at + 2)) ++pairs;
        EXPECT_EQ(pairs, m_expected.LineCount());
        EXPECT_EQ(first.substr(first.size() - 2), "\r\n");

        Write(Log(), "an older log, longer than nothing");
        wxTEST_DIALOG(Click(dlg, kLogId), LogPrompt(wxID_YES));
        EXPECT_EQ(Read(Log()), m_log) << "the second write replaces the file whole";

        Write(Log(), "untouched");
        wxTEST_DIALOG(Click(dlg, kLogId), LogPrompt(wxID_NO));
        EXPECT_EQ(Read(Log()), "untouched");

        EXPECT_TRUE(dlg->IsShown()) << "Log never closes the dialog";
        EXPECT_EQ(size_t(List(dlg)->GetItemCount()), m_expected.LineCount());
        Click(dlg, wxID_OK);
        return dlg->GetReturnCode();
    });
}

TEST_F(DetailDialogTest, AReadOnlyLogIsToldKeptAndTheDialogStaysUsable)
{
    Write(Log(), "old");
    ASSERT_EQ(::chmod(Log().c_str(), 0444), 0);
    OpenDetail([&](wxDialog* dlg) -> int {
        // One click brings two boxes, answered in this order: the prompt with Yes, then the error
        // once the write is refused. An expected box that does not come fails the test.
        wxTEST_DIALOG(
            Click(dlg, kLogId), LogPrompt(wxID_YES),
            AnswerBox(
                U("SMF.log に出力できませんでした。\n\"SMF.log\" に保存できませんでした: 既存のファイルは読み取り専用です"),
                wxICON_ERROR, wxID_OK));
        EXPECT_EQ(Read(Log()), "old");
        EXPECT_TRUE(dlg->IsShown());
        EXPECT_EQ(List(dlg)->GetItemText(0), U("ファイル名=") + wxString::FromUTF8(kFixture));

        ::chmod(Log().c_str(), 0644);
        wxTEST_DIALOG(Click(dlg, kLogId), LogPrompt(wxID_YES));
        EXPECT_EQ(Read(Log()), m_log) << "the same dialog writes once the file may be written";
        Click(dlg, wxID_OK);
        return dlg->GetReturnCode();
    });
}

// Another user's link as "SMF.log" in a shared sticky folder (/tmp, say) is refused in
// the window's words; the file it points to stays as it was.
TEST_F(DetailDialogTest, AnotherUsersLinkInASharedFolderIsRefusedAndTold)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    const std::string victim = m_dir + "-victim";
    Write(victim, "own");
    ASSERT_EQ(::chmod(m_dir.c_str(), 01777), 0);
    ASSERT_EQ(::symlink(victim.c_str(), Log().c_str()), 0);
    // lchown changes the owner of the link itself, where chown would follow it to the target. An
    // id other than root's 0 makes the link another user's while the target stays root's.
    ASSERT_EQ(::lchown(Log().c_str(), 65534, 65534), 0);
    OpenDetail([&](wxDialog* dlg) -> int {
        wxTEST_DIALOG(
            Click(dlg, kLogId), LogPrompt(wxID_YES),
            AnswerBox(U("SMF.log に出力できませんでした。\n\"SMF.log\" に保存しませんでした: "
                        "共有フォルダにある、ほかのユーザのシンボリックリンク (\"SMF.log\") の先には書き込みません。"),
                      wxICON_ERROR, wxID_OK));
        EXPECT_EQ(Read(victim), "own");
        // is_symlink looks at the link, not through it, so this shows that the link was not
        // replaced by a plain file.
        EXPECT_TRUE(std::filesystem::is_symlink(Log()));
        Click(dlg, wxID_OK);
        return dlg->GetReturnCode();
    });
}

TEST_F(DetailDialogTest, EscAndCloseEndItAndChangeNothing)
{
    for (const bool esc : {true, false}) {
        OpenDetail([&](wxDialog* dlg) -> int {
            if (esc) {
                // The key goes straight to the dialog's handler and is not queued, so the return
                // code and visibility can be checked right after. Esc must give wxID_CANCEL, the
                // button wxID_OK.
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(dlg);
                dlg->GetEventHandler()->ProcessEvent(key);
                EXPECT_EQ(dlg->GetReturnCode(), wxID_CANCEL);
            } else {
                Click(dlg, wxID_OK);
                EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
            }
            EXPECT_FALSE(dlg->IsShown()) << (esc ? "Esc" : "&Close");
            return dlg->GetReturnCode();
        });
        EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
        EXPECT_EQ(Doc()->PathName(), kFixture);
        EXPECT_FALSE(LogExists());
    }
}

TEST_F(DetailDialogTest, EachCallListsTheDocumentAsItThenIs)
{
    size_t rows[2] = {};
    for (size_t& count : rows) {
        wxTEST_DIALOG(DispSarbelinDlg(Frame(), Doc()), WorkDetail([&](wxDialog* dlg) {
                          count = size_t(List(dlg)->GetItemCount());
                          Click(dlg, wxID_OK);
                          return dlg->GetReturnCode();
                      }));
        // Adds a copy of the second track's first event after each count, so the second pass must
        // see exactly one row more. The copy added after the last pass is not counted.
        Doc()->m_arrTracks[1]->m_arrEvents.push_back(Doc()->m_arrTracks[1]->m_arrEvents.front());
    }
    EXPECT_EQ(rows[0], m_expected.LineCount());
    EXPECT_EQ(rows[1], m_expected.LineCount() + 1);
}

TEST_F(DetailDialogTest, NothingOpensForASongWithoutAPath)
{
    SendCommand(wxID_NEW);
    ProcessEvents();
    // With a path still set the command would be free to open the dialog, and the test would prove
    // nothing about an unsaved song.
    ASSERT_TRUE(Doc()->PathName().empty());
    SendCommand(ID_DETAIL_INFO);  // a dialog here would fail the test: nothing answers it
    ProcessEvents();
    EXPECT_EQ(FindTopLevel<wxDialog>(), nullptr);
}

}  // namespace

namespace {

// The dialog's Mincho is drawn from its outlines, smoothed and unhinted: its bitmap
// glyphs and grid-fitted strokes made "2B" read as "2K" at 10 points.
TEST_F(DetailDialogTest, TheDialogFontIsDrawnSmoothed)
{
    const wxFont font = MinchoDialogFont(10);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(font.GetFaceName().utf8_str().data()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, 13.0);
    // Both substitutions must come before the match: the first applies the fontconfig rules for
    // the face, the second fills in defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(match, nullptr);
    // The start values are the opposite of what is expected. FcPatternGetBool leaves them alone
    // when the property is absent, so a missing setting fails the test instead of passing unseen.
    FcBool embedded = FcTrue, antialias = FcFalse, hinting = FcTrue;
    FcPatternGetBool(match, FC_EMBEDDED_BITMAP, 0, &embedded);
    FcPatternGetBool(match, FC_ANTIALIAS, 0, &antialias);
    FcPatternGetBool(match, FC_HINTING, 0, &hinting);
    EXPECT_FALSE(embedded);
    EXPECT_TRUE(antialias);
    EXPECT_FALSE(hinting);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

// KORVANEL_DIALOG_PAUSE_MS=N keeps the dialog on screen for a screenshot (GDK_SCALE=2
// for 200 %).
TEST_F(DetailDialogTest, StaysOnScreenWhenAskedTo)
{
    const char* pause = std::getenv("KORVANEL_DIALOG_PAUSE_MS");
    if (!pause) GTEST_SKIP() << "set KORVANEL_DIALOG_PAUSE_MS to look at the dialog";
    // Must be set before the command is sent, because SendCommand then stays in the dialog's modal
    // loop until EndModal is called here.
    ShowNextModalForReal([pause](wxDialog* dialog) {
        ProcessEvents(std::chrono::milliseconds(std::atoi(pause)));
        dialog->EndModal(wxID_OK);
    });
    SendCommand(ID_DETAIL_INFO);
}

}  // namespace
