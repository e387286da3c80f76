// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven through its real frame: start-up, opening files (dialog,
// command line, recent list, drop), load errors, the menu rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <wx/config.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/stockitem.h>
#include <wx/translation.h>
#include <wx/testing.h>

#include "app/DocManager.h"
#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "app/message_box_labels.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "tests/gui/harness.h"
#include "view/KorvanelView.h"
#include "ui/menu_commands.h"

using namespace korvanel::test;

namespace {

// Checks what a user sees of the main window by sending it the commands, drops and paths a user
// would, then reading back the title, the document, the menus, the recent list and the profile.
// Most tests write small MIDI files into a temporary directory and open them through the
// application or a menu command. Modal dialogs are either answered by expectation objects or
// really shown, with a callback that acts while they are up. Several tests count on StartApp
// leaving an unnamed song behind. The last test stands outside the fixture because it needs
// start-up itself to fail.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartApp()); }
};

// Converts explicitly from UTF-8, because building a wxString from a plain char pointer uses the
// current locale, which could garble the Japanese literals.
wxString U(const char* text)
{
    return wxString::FromUTF8(text);
}

// Division 480, with two notes in the first track and one in the second. It is shared and
// constant, so tests that need a damaged file change a copy.
const std::vector<uint8_t> kTwoTracks = MakeSong(480, {{60, 62}, {72}});

TEST_F(WindowTest, StartsWithAnEmptyUntitledSongAndDrawsNothing)
{
    EXPECT_EQ(Frame()->GetTitle(), U("無題 - Korvanel"));
    EXPECT_TRUE(Doc()->PathName().empty());
    EXPECT_EQ(Doc()->m_arrTracks.size(), 0u);
    PaintNow();
    // The line height is still zero after a requested paint, which shows that the view drew no
    // text for a song without a path.
    EXPECT_EQ(View()->m_nLineHeight, 0) << "an unnamed song is not painted at all";
    // The size a document has before any picture was measured. The next test expects a different
    // value once a real song is painted.
    EXPECT_EQ(Doc()->GetDocSize(), (CSize{5500, 1800}));
    EXPECT_FALSE(MenuEnabled(ID_PLAY));
    EXPECT_FALSE(MenuEnabled(ID_DETAIL_INFO));
    EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(0), U("ﾚﾃﾞｨ"));
}

TEST_F(WindowTest, FileOpenThroughTheDialogLoadsAndPaints)
{
    const std::string path = WriteTempFile("open me.mid", kTwoTracks);
    // wxTEST_DIALOG runs the command and answers the dialog with the given path. It also fails the
    // test if the expected dialog does not appear.
    wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)));
    ProcessEvents();
    EXPECT_EQ(Doc()->PathName(), path);
    EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    EXPECT_EQ(Frame()->GetTitle(), U("open me.mid - Korvanel"));
    EXPECT_EQ(View()->m_lFileSize, long(kTwoTracks.size()));
    PaintNow();
    EXPECT_GT(View()->m_nLineHeight, 0);
    EXPECT_NE(Doc()->GetDocSize(), (CSize{5500, 1800})) << "the paint stored the drawing's extent";
}

TEST_F(WindowTest, CancelledOpenDialogChangesNothing)
{
    const std::string path = WriteTempFile("kept.mid", kTwoTracks);
    const std::string other = WriteTempFile("other.mid", kTwoTracks);
    ASSERT_TRUE(OpenFile(path));
    // The dialog holds the path of another loadable file when it is cancelled, so the song can
    // only stay because the cancel answer is respected.
    wxTEST_DIALOG(SendCommand(wxID_OPEN), wxExpectModal<wxFileDialog>(wxString::FromUTF8(other), wxID_CANCEL));
    ProcessEvents();
    EXPECT_EQ(Doc()->PathName(), path);
}

// The whole tail of the command line is one path: the shell split the unquoted path
// with spaces into three arguments.
TEST_F(WindowTest, CommandLineTailWithSpacesIsOnePath)
{
    const std::string path = WriteTempFile("with space/a song x.mid", kTwoTracks);
    const std::string first = TempDir() + "/with";
    // The four arguments after the program name, joined by single spaces, give the directory "with
    // space" and the file "a song x.mid" again.
    const char* argv[] = {"korvanel", first.c_str(), "space/a", "song", "x.mid"};
    EXPECT_EQ(CKorvanelApp::CommandTail(5, argv), path);
    const char* quoted[] = {"korvanel", path.c_str()};
    // A quoted path arrives as a single argument and has to come out unchanged, inner spaces
    // included.
    EXPECT_EQ(CKorvanelApp::CommandTail(2, quoted), path);
    EXPECT_EQ(CKorvanelApp::CommandTail(1, quoted), "");

    StartApp(path);  // as the program starts with that tail
    EXPECT_EQ(Doc()->PathName(), path);
    EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    EXPECT_TRUE(MenuEnabled(ID_PLAY));
}

TEST_F(WindowTest, HeaderErrorShowsItsBoxAndKeepsThePreviousSongAndName)
{
    const std::string good = WriteTempFile("good.mid", kTwoTracks);
    ASSERT_TRUE(OpenFile(good));
    // Counted after the good file was opened, so any difference later would come from the refused
    // one.
    const size_t recentBefore = App().DocManager()->GetHistoryFilesCount();
    std::vector<uint8_t> bad = kTwoTracks;
    // Turns the file mark MThd into XThd, which makes the reader refuse the file before it reaches
    // a track.
    bad[0] = 'X';
    const std::string badPath = WriteTempFile("bad header.mid", bad);
    // Starts as the opposite of the expected result, so the check cannot pass unless OpenFile's
    // own answer was stored.
    bool opened = true;
    wxTEST_DIALOG(opened = App().OpenFile(badPath), ExpectErrorBox("ファイルヘッダマーク(MThd)が不正です."));
    ProcessEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(Doc()->PathName(), good);
    EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    EXPECT_EQ(Frame()->GetTitle(), U("good.mid - Korvanel"));
    EXPECT_EQ(App().DocManager()->GetHistoryFilesCount(), recentBefore);
    EXPECT_EQ(App().DocManager()->GetHistoryFile(0), wxString::FromUTF8(good));
}

// Unlike a bad header, a bad track still counts as opened: the box appears, OpenFile returns true,
// and the document takes the new path with the tracks read so far.
TEST_F(WindowTest, TrackErrorKeepsTheTracksReadUnderTheFilesName)
{
    std::vector<uint8_t> bytes = MakeSong(96, {{60}, {62}});
    // Byte 11 is the low byte of the track count: the mark takes bytes 0 to 3, the length 4 to 7,
    // the format 8 and 9, the count 10 and 11.
    bytes[11] = 3;  // the header announces a third track that is not there
    const std::string path = WriteTempFile("short.mid", bytes);
    bool opened = false;
    wxTEST_DIALOG(opened = App().OpenFile(path), ExpectErrorBox("トラックヘッダマーク(MTrk)が不正です."));
    ProcessEvents();
    EXPECT_TRUE(opened);
    EXPECT_EQ(Doc()->PathName(), path);
    // The announced count stays as the file states it, while the array holds only the tracks that
    // were read. Code that loops over tracks must therefore not take this count as the array's
    // size.
    EXPECT_EQ(Doc()->m_wTrackCount, 3);
    EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    EXPECT_FALSE(Doc()->IsModified());
    PaintNow();
    // The value is the index of the last line, counted from 0, so 7 means eight lines. The line
    // about the differing track counts pushes the rest down by one.
    EXPECT_EQ(View()->m_nLine, 7) << "lines 0-3, the mismatch line 4, Division 5, track headers 6 and 7";
}

// Playing and the detail dialog need a named song. The test follows both items from the unnamed
// song at start, through an open, and back to an unnamed song after New.
TEST_F(WindowTest, MenuRuleFollowsThePathName)
{
    EXPECT_FALSE(MenuEnabled(ID_PLAY));
    EXPECT_FALSE(MenuEnabled(ID_DETAIL_INFO));
    ASSERT_TRUE(OpenFile(WriteTempFile("rule.mid", kTwoTracks)));
    EXPECT_TRUE(MenuEnabled(ID_PLAY));
    EXPECT_TRUE(MenuEnabled(ID_DETAIL_INFO));
    PostCommand(wxID_NEW);
    EXPECT_TRUE(Doc()->PathName().empty());
    EXPECT_EQ(Frame()->GetTitle(), U("無題 - Korvanel"));
    EXPECT_FALSE(MenuEnabled(ID_PLAY));
    EXPECT_FALSE(MenuEnabled(ID_DETAIL_INFO));
    // The rule also runs when the view is activated.
    korvanel::EnableMenuCommand(Frame(), ID_PLAY, true);
    // The Play item was just enabled by hand against the rule, so finding it disabled shows that
    // activation applied the rule afresh.
    View()->Activate(true);
    EXPECT_FALSE(MenuEnabled(ID_PLAY));
}

TEST_F(WindowTest, RecentListKeepsFourNewestFirstInMenuAndProfile)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(WriteTempFile("recent" + std::to_string(i) + ".mid", kTwoTracks));
        ASSERT_TRUE(OpenFile(paths.back()));
    }
    CKorvanelDocManager* manager = App().DocManager();
    ASSERT_EQ(manager->GetHistoryFilesCount(), 4u);
    // History index 0 is the newest. Opening paths 0 to 4 leaves 4, 3, 2, 1, and paths[0] has
    // dropped out.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(manager->GetHistoryFile(i).utf8_string(), paths[4 - i]);

    wxMenu* file = Frame()->GetMenuBar()->GetMenu(0);
    // The four entries take positions 9 to 12 of the File menu, in front of a separator, and the
    // placeholder item is gone. Items added to this menu above them would shift these positions.
    EXPECT_EQ(file->FindItemByPosition(9)->GetItemLabel().utf8_string(), "&1 " + paths[4]);
    EXPECT_EQ(file->FindItemByPosition(12)->GetItemLabel().utf8_string(), "&4 " + paths[1]);
    EXPECT_TRUE(file->FindItemByPosition(13)->IsSeparator());
    EXPECT_EQ(file->FindChildItem(ID_RECENT_PLACEHOLDER), nullptr);

    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_EQ(config->Read("/Recent File List/file1").utf8_string(), paths[4]);
    EXPECT_EQ(config->Read("/Recent File List/file4").utf8_string(), paths[1]);
    // The profile numbers its entries from 1. The default comes back because no fifth key was
    // written.
    EXPECT_EQ(config->Read("/Recent File List/file5", "none"), "none");

    // Choosing an entry opens it.
    PostCommand(wxID_FILE4);
    EXPECT_EQ(Doc()->PathName(), paths[1]);
    EXPECT_EQ(manager->GetHistoryFile(0).utf8_string(), paths[1]);
}

// A recent entry whose file has gone: told in the program's words, and the entry leaves
// the list (and the profile); the song on screen stays.
TEST_F(WindowTest, RecentEntryOfAFileThatIsGoneSaysSoAndLeavesTheList)
{
    const std::string shown = WriteTempFile("shown.mid", kTwoTracks);
    const std::string gone = WriteTempFile("gone.mid", kTwoTracks);
    // The opening order matters: the file to be removed comes first and so ends up as the second
    // entry, the one wxID_FILE2 stands for.
    ASSERT_TRUE(OpenFile(gone));
    ASSERT_TRUE(OpenFile(shown));
    ASSERT_EQ(App().DocManager()->GetHistoryFile(1).utf8_string(), gone);
    // Removed only after it entered the list, and before the entry is chosen.
    ASSERT_TRUE(std::filesystem::remove(gone));

    wxTEST_DIALOG(PostCommand(wxID_FILE2), ExpectErrorBox("ファイル \"" + gone +
                                                          "\" が見つからないため開けませんでした.\n"
                                                          "最近使ったファイルの一覧から外しました."));
    EXPECT_EQ(Doc()->PathName(), shown);
    CKorvanelDocManager* manager = App().DocManager();
    // Searches the whole list instead of one index, since the remaining entries move up. The
    // profile is searched the same way, because an entry left there would return at the next
    // start.
    for (size_t i = 0; i < manager->GetHistoryFilesCount(); ++i)
        EXPECT_NE(manager->GetHistoryFile(i).utf8_string(), gone);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(wxConfigBase::Get()->Read(wxString::Format("/Recent File List/file%d", i)).utf8_string(), gone);
}

// wx's own texts (here its print preview's and the stock buttons') are Japanese too.
TEST_F(WindowTest, WxsOwnTextsAreJapanese)
{
    // Looks up a text from wx's own catalogue. When no translation is loaded, wx returns the
    // English text unchanged.
    EXPECT_EQ(wxGetTranslation("Print Preview").utf8_string(), "印刷プレビュー") << "is wx3.2-i18n installed?";
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL).utf8_string(), "キャンセル (&C)");
}

// Goes through the answers to the save question. Cancel stops both Open and New and leaves the
// song marked as changed, while No drops the change and lets the open go on.
TEST_F(WindowTest, ChangedSongIsOfferedForSavingBeforeAnOpenOrNew)
{
    const std::string first = WriteTempFile("first.mid", kTwoTracks);
    const std::string second = WriteTempFile("second.mid", kTwoTracks);
    ASSERT_TRUE(OpenFile(first));
    // Marks the document as changed by hand, so the question appears without a real edit.
    Doc()->Modify(true);
    bool opened = true;
    // A plain wxExpectModal would only give the answer. This class also looks at the question's
    // text, title and buttons before it cancels.
    class AskToSave : public wxExpectModalBase<wxMessageDialog, AskToSave> {
    protected:
        int OnInvoked(wxMessageDialog* dialog) const override
        {
            EXPECT_EQ(dialog->GetMessage().utf8_string(), "first.mid への変更を保存しますか?");
            EXPECT_EQ(dialog->GetTitle().utf8_string(), "Korvanel");
            // The box must offer Cancel, otherwise the user could not back out of the open.
            EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxCANCEL);
            return wxID_CANCEL;
        }
    };
    wxTEST_DIALOG(opened = App().OpenFile(second), AskToSave());
    EXPECT_FALSE(opened);
    EXPECT_EQ(Doc()->PathName(), first);
    EXPECT_TRUE(Doc()->IsModified());
    wxTEST_DIALOG(SendCommand(wxID_NEW), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    EXPECT_EQ(Doc()->PathName(), first);
    wxTEST_DIALOG(opened = App().OpenFile(second), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_TRUE(opened);
    EXPECT_EQ(Doc()->PathName(), second);
    // The change mark belonged to the dropped song and must not pass to the newly opened one.
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(WindowTest, DroppedFileOpensLikeFileOpen)
{
    const std::string path = WriteTempFile("dropped.mid", kTwoTracks);
    auto* target = dynamic_cast<wxFileDropTarget*>(Frame()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add(wxString::FromUTF8(path));
    // Only the first of several dropped files is opened. This second one does not exist, so trying
    // it would bring up an error box the test does not expect.
    files.Add("/nonexistent/second.mid");
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    ProcessEvents();
    EXPECT_EQ(Doc()->PathName(), path);
    // The canvas covers part of the frame, and a drop goes to the window under the pointer, so it
    // needs a target of its own.
    ASSERT_NE(View()->Canvas()->GetDropTarget(), nullptr) << "the song's area takes drops too";
}

// Dropped and shell-opened files wait while a modal dialog is open: nothing opens
// behind the detail dialog, and the latest file opens once it has closed.
TEST_F(WindowTest, FilesDroppedWhileADialogIsOpenOpenWhenItCloses)
{
    const std::string shown = WriteTempFile("shown.mid", kTwoTracks);
    const std::string first = WriteTempFile("dropped first.mid", MakeSong(96, {{60}}));
    const std::string latest = WriteTempFile("opened latest.mid", MakeSong(96, {{62}}));
    ASSERT_TRUE(OpenFile(shown));
    bool whileOpen = false;
    // The callback runs while the dialog is really open. It uses the test's locals by reference,
    // which holds because SendCommand returns only after the dialog has ended.
    ShowNextModalForReal([&](wxDialog* dialog) {
        EXPECT_EQ(App().OpenModalDialogs(), 1);
        auto* target = dynamic_cast<wxFileDropTarget*>(Frame()->GetDropTarget());
        wxArrayString files;
        files.Add(wxString::FromUTF8(first));
        EXPECT_TRUE(target->OnDropFiles(10, 10, files));
        // Gives a wrongly queued open the chance to happen now, so the path check below would
        // notice it.
        ProcessEvents(std::chrono::milliseconds(50));
        App().OpenFromShell(latest);
        ProcessEvents(std::chrono::milliseconds(50));
        EXPECT_EQ(Doc()->PathName(), shown) << "a file opened behind the dialog";
        whileOpen = true;
        // Without this the dialog would stay open and SendCommand would never return.
        dialog->EndModal(wxID_CANCEL);
    });
    SendCommand(ID_DETAIL_INFO);
    // Shows that the callback ran. If no dialog had opened, the checks inside it would have been
    // passed over silently.
    EXPECT_TRUE(whileOpen);
    // The waiting file opens from the event loop, not inside the closing call, so events are
    // processed before the path is read.
    ProcessEvents();
    EXPECT_EQ(App().OpenModalDialogs(), 0);
    EXPECT_EQ(Doc()->PathName(), latest);
}

// The same behind a message box (GTK's own, which wx runs in a loop of GTK's): here the
// error box of a file whose header is refused, shown while the song stays.
TEST_F(WindowTest, FilesHandedOverWhileAMessageBoxIsUpOpenWhenItCloses)
{
    const std::string shown = WriteTempFile("shown.mid", kTwoTracks);
    const std::string latest = WriteTempFile("handed over.mid", MakeSong(96, {{62}}));
    std::vector<uint8_t> bad = kTwoTracks;
    // The damaged header makes OpenFile show its error box, which is the modal box this test
    // needs, and keeps the earlier song loaded.
    bad[0] = 'X';
    const std::string badPath = WriteTempFile("refused.mid", bad);
    ASSERT_TRUE(OpenFile(shown));
    bool whileOpen = false;
    ShowNextModalForReal([&](wxDialog* dialog) {
        EXPECT_EQ(App().OpenModalDialogs(), 1);
        App().OpenFromShell(latest);
        ProcessEvents(std::chrono::milliseconds(50));
        EXPECT_EQ(Doc()->PathName(), shown) << "a file opened behind the box";
        whileOpen = true;
        // The message box runs in GTK's loop, so it is closed through the harness and not with the
        // EndModal call used for the detail dialog.
        EndShownDialog(dialog, wxID_OK);
    });
    App().OpenFile(badPath);
    EXPECT_TRUE(whileOpen);
    ProcessEvents();
    EXPECT_EQ(App().OpenModalDialogs(), 0);
    EXPECT_EQ(Doc()->PathName(), latest);
}

// GTK would label the stock buttons in the C locale's English; the program's boxes
// take wx's Japanese words.
TEST_F(WindowTest, MessageBoxButtonsSpeakJapanese)
{
    // The box is never shown. Its labels are set and read back directly, for each of the two
    // button sets.
    wxMessageDialog question(Frame(), "?", "Korvanel", wxYES_NO | wxCANCEL);
    korvanel::app::LabelMessageBoxButtons(question);
    EXPECT_EQ(question.GetYesLabel().utf8_string(), "はい (_Y)");  // GTK's mnemonic mark
    EXPECT_EQ(question.GetNoLabel().utf8_string(), "いいえ (_N)");
    EXPECT_EQ(question.GetCancelLabel().utf8_string(), "キャンセル");
    wxMessageDialog choice(Frame(), "?", "Korvanel", wxOK | wxCANCEL);
    korvanel::app::LabelMessageBoxButtons(choice);
    EXPECT_EQ(choice.GetOKLabel().utf8_string(), "OK (_O)");
    EXPECT_EQ(choice.GetCancelLabel().utf8_string(), "キャンセル");
}

TEST_F(WindowTest, UnreadableFileSaysWhyAndKeepsTheSong)
{
    const std::string good = WriteTempFile("stay.mid", kTwoTracks);
    ASSERT_TRUE(OpenFile(good));
    // This file is never created. The expected box names the full path and gives the system's
    // reason in Japanese.
    const std::string missing = TempDir() + "/no such file.mid";
    bool opened = true;
    // The file layer's English reason, in the window's Japanese.
    wxTEST_DIALOG(opened = App().OpenFile(missing),
                  ExpectErrorBox("\"" + missing + "\" を開けません: ファイルまたはフォルダがありません。"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(Doc()->PathName(), good);
}

// What is not a regular file never reaches a read: a named pipe with no writer (whose
// open would block the UI thread), a folder, an endless device. Each says so in a plain
// box, with a newline in the name shown as \n, and the song on screen stays.
TEST_F(WindowTest, SpecialFilesAreRefusedInAPlainBoxWithoutBlocking)
{
    const std::string good = WriteTempFile("kept.mid", kTwoTracks);
    ASSERT_TRUE(OpenFile(good));
    // The line break in the name checks the display as well: the box has to show it as a backslash
    // and an n, so the message stays on one line.
    const std::string fifo = TempDir() + "/pipe\nname.mid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Pairs each path with the exact text of its box, so a new kind of file needs only one more
    // entry.
    const struct {
        std::string path;
        std::string box;
    } cases[] = {
        {fifo,
         "\"" + TempDir() + "/pipe\\nname.mid\" を読めません: 通常のファイルではなく名前付きパイプ (FIFO) です。"},
        {TempDir(), "\"" + TempDir() + "\" を読めません: ファイルではなくフォルダです。"},
        {"/dev/zero", "\"/dev/zero\" を読めません: 通常のファイルではなくデバイスです。"},
    };
    for (const auto& c : cases) {
        // Set back to true for each case, so a refusal has to come from that case's own OpenFile
        // call.
        bool opened = true;
        wxTEST_DIALOG(opened = App().OpenFile(c.path), ExpectErrorBox(c.box));
        EXPECT_FALSE(opened) << c.path;
        EXPECT_EQ(Doc()->PathName(), good);
        EXPECT_EQ(Doc()->m_arrTracks.size(), 2u);
    }
    ::unlink(fifo.c_str());
}

// The open and save dialogs: their captions and filters, as the test answers them.
class AnswerFileDialog : public wxExpectModalBase<wxFileDialog, AnswerFileDialog> {
public:
    AnswerFileDialog(const char* caption, const std::string& path) : m_caption(caption), m_path(path) {}

protected:
    // Checks the dialog, then fills in the path and returns OK, as if the user had chosen it. The
    // path need not exist, which the save tests rely on.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), m_caption);
        // Descriptions and patterns alternate, separated by bars. The bracketed letters match .mid
        // in any mix of upper and lower case, since file names on Linux are case-sensitive.
        EXPECT_EQ(dialog->GetWildcard().utf8_string(), "MIDI Files (*.mid)|*.[mM][iI][dD]|すべてのファイル (*.*)|*");
        dialog->SetPath(wxString::FromUTF8(m_path));
        return wxID_OK;
    }

private:
    std::string m_caption;
    std::string m_path;
};

// Answers the overwrite question of Save and Save As.
class AnswerOverwrite : public wxExpectModalBase<wxMessageDialog, AnswerOverwrite> {
public:
    // The name is the bare file name as the question shows it, without its directory. The answer
    // is the button id handed back, wxID_YES or wxID_NO in these tests.
    AnswerOverwrite(const char* name, int answer) : m_name(name), m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), m_name + " は既に存在します。\n上書きしますか?");
        EXPECT_EQ(dialog->GetTitle().utf8_string(), "名前を付けて保存");
        // The mask keeps just the button bits, so the comparison demands Yes and No and rules out
        // an added OK or Cancel.
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO), long(wxYES_NO));
        return m_answer;
    }

private:
    std::string m_name;
    int m_answer;
};

// Reads the whole file unchanged in binary mode. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WindowTest, OpenDialogOffersEveryFileAfterMidiFiles)
{
    // The extension .midi does not match the first filter, so a user would find this file only
    // under the second one.
    const std::string path = WriteTempFile("other extension.midi", kTwoTracks);
    wxTEST_DIALOG(SendCommand(wxID_OPEN), AnswerFileDialog("開く", path));
    EXPECT_EQ(Doc()->PathName(), path);
}

TEST_F(WindowTest, SaveAsAddsTheExtensionAndAsksBeforeReplacingAFile)
{
    ASSERT_TRUE(OpenFile(WriteTempFile("source.mid", kTwoTracks)));
    const std::string copy = TempDir() + "/copy1";
    // Clears a leftover of an earlier run. Otherwise the first save would ask about overwriting, a
    // dialog this step does not expect.
    std::filesystem::remove(copy + ".mid");
    wxTEST_DIALOG(SendCommand(wxID_SAVEAS), AnswerFileDialog("名前を付けて保存", copy));
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the name without an extension gets .mid";
    ASSERT_TRUE(std::filesystem::exists(copy + ".mid"));
    EXPECT_EQ(Doc()->PathName(), copy + ".mid");
    EXPECT_EQ(Frame()->GetTitle(), U("copy1.mid - Korvanel"));

    // "copy1" again: copy1.mid exists now. No goes back to the dialog; Yes replaces.
    const std::string other = WriteTempFile("other.mid", {'x'});
    // The dialogs have to come in this order. The extension is added before the check for an
    // existing file, so "copy1" asks about copy1.mid. No leads back to the file dialog, and Yes
    // writes other.mid.
    wxTEST_DIALOG(SendCommand(wxID_SAVEAS), AnswerFileDialog("名前を付けて保存", copy),
                  AnswerOverwrite("copy1.mid", wxID_NO), AnswerFileDialog("名前を付けて保存", other),
                  AnswerOverwrite("other.mid", wxID_YES));
    EXPECT_EQ(Doc()->PathName(), other);
    EXPECT_EQ(Bytes(other), Bytes(copy + ".mid"));
}

TEST_F(WindowTest, SaveIsAvailableForAnUnchangedFileAndWritesIt)
{
    // Running status: the writer gives every event its own status byte.
    const std::vector<uint8_t> running = {'M', 'T', 'h', 'd', 0,  0, 0,    6,  0,  0,  0,  1, 0, 96,   'M',  'T', 'r',
                                          'k', 0,   0,   0,   11, 0, 0x90, 60, 64, 10, 60, 0, 0, 0xFF, 0x2F, 0};
    const std::string path = WriteTempFile("unchanged.mid", running);
    ASSERT_TRUE(OpenFile(path));
    ASSERT_FALSE(Doc()->IsModified());
    // Runs the update handlers that enable or disable the commands, so the menu and toolbar states
    // read below are current.
    Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    ProcessEvents();
    EXPECT_TRUE(Frame()->GetMenuBar()->IsEnabled(wxID_SAVE));
    EXPECT_TRUE(Frame()->GetToolBar()->GetToolEnabled(wxID_SAVE));
    SendCommand(wxID_SAVE);  // the song's own file: no question
    const std::vector<uint8_t> saved = Bytes(path);
    EXPECT_NE(saved, running);
    // The second note event (10, 60, 0) has no status byte in the source. The writer adds 0x90
    // there, so the track grows from 11 to 12 bytes and the file from 33 to 34.
    EXPECT_EQ(saved.size(), running.size() + 1);
}

// Must run in a process of its own (ctest runs each test so): start-up itself fails.
TEST(StartUp, NoMainFrameIsReportedAndStartUpFails)
{
    if (AppRunning()) GTEST_SKIP() << "the application already runs in this process";
    // Has to be set before StartApp, because it affects the next attempt to create the frame.
    CMainFrame::FailNextCreateForTest();
    bool started = true;
    wxTEST_DIALOG(started = StartApp(),
                  ExpectErrorBox("メインウィンドウを作成できませんでした. Korvanel を終了します."));
    EXPECT_FALSE(started);
    // The application object can still be reached after the failed start, but it holds no frame,
    // so callers have to check for null.
    EXPECT_EQ(App().MainFrame(), nullptr);
}

}  // namespace
