// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's resources: menu 128's texts and keys, the tool bar, the status bar's
// prompts, the commands on the bar itself, the about box.
#include <gtest/gtest.h>

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "tests/gui/harness.h"
#include "view/KorvanelView.h"
#include "ui/menu_commands.h"
#include "korvanel_version.h"

using namespace korvanel::test;

namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartApp()); }
};

std::string Label(wxMenu* menu, size_t pos)
{
    wxMenuItem* item = menu->FindItemByPosition(pos);
    return item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string();
}

TEST_F(FrameTest, MenuTextsMnemonicsAndAcceleratorsAreMenu128s)
{
    wxMenuBar* bar = Frame()->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "ﾌｧｲﾙ(&F)");
    EXPECT_EQ(bar->GetMenuLabel(1).utf8_string(), "ｵﾌﾟｼｮﾝ(&O)");
    EXPECT_EQ(bar->GetMenuLabel(2).utf8_string(), "表示(&V)");
    EXPECT_EQ(bar->GetMenuLabel(3).utf8_string(), "ﾍﾙﾌﾟ(&H)");
    const std::vector<std::string> file = {"新規作成(&N)\tCtrl+N",
                                           "開く(&O)...\tCtrl+O",
                                           "上書き保存(&S)\tCtrl+S",
                                           "名前を付けて保存(&A)...",
                                           "-",
                                           "印刷(&P)...\tCtrl+P",
                                           "印刷プレビュー(&V)",
                                           "プリンタの設定(&R)...",
                                           "-",
                                           "最新のファイル",
                                           "-",
                                           "アプリケーションの終了(&X)"};
    ASSERT_EQ(bar->GetMenu(0)->GetMenuItemCount(), file.size());
    for (size_t i = 0; i < file.size(); ++i) EXPECT_EQ(Label(bar->GetMenu(0), i), file[i]);
    EXPECT_FALSE(bar->IsEnabled(ID_RECENT_PLACEHOLDER));
    std::unique_ptr<wxAcceleratorEntry> exitKey(bar->FindItem(ID_APP_EXIT)->GetAccel());
    EXPECT_EQ(exitKey, nullptr) << "exit has no accelerator";
    const std::vector<std::string> options = {"ﾘｽﾞﾑﾏｼﾝ(&M)...", "MIDI設定(&M)..."};
    for (size_t i = 0; i < options.size(); ++i) EXPECT_EQ(Label(bar->GetMenu(1), i), options[i]);
    const std::vector<std::string> view = {"キーボード(&K)",
                                           "詳細情報(&I)",
                                           "-",
                                           "横に拡大(&U)",
                                           "横に縮小(&D)",
                                           "縦に拡大(&Z)",
                                           "縦に縮小(&M)",
                                           "-",
                                           "一時停止/再開(&A)\tSpace",
                                           "開始位置を先頭に(&B)\tHome",
                                           "-",
                                           "ツールバー(&T)",
                                           "ステータスバー(&S)",
                                           "ルーラー(&R)",
                                           "-",
                                           "ループ再生(&L)\tCtrl+L",
                                           "再生テンポ(&E)",
                                           "パニック(&N)\tF12"};
    ASSERT_EQ(bar->GetMenu(2)->GetMenuItemCount(), view.size());
    for (size_t i = 0; i < view.size(); ++i) EXPECT_EQ(Label(bar->GetMenu(2), i), view[i]);
    const std::vector<std::string> tempo = {"50%",
                                            "75%",
                                            "100%",
                                            "125%",
                                            "150%",
                                            "200%",
                                            "-",
                                            "テンポを上げる(&F)\tCtrl+Up",
                                            "テンポを下げる(&S)\tCtrl+Down"};
    wxMenu* tempoMenu = bar->GetMenu(2)->FindItemByPosition(16)->GetSubMenu();
    ASSERT_NE(tempoMenu, nullptr);
    ASSERT_EQ(tempoMenu->GetMenuItemCount(), tempo.size());
    for (size_t i = 0; i < tempo.size(); ++i) EXPECT_EQ(Label(tempoMenu, i), tempo[i]);
    EXPECT_EQ(Label(bar->GetMenu(3), 0), "バージョン情報(Korvanel) (&A)...");
    // The two plain commands on the bar itself, between the file and options menus.
    EXPECT_TRUE(korvanel::IsBarCommand(Frame(), ID_RECORD));
    EXPECT_TRUE(korvanel::IsBarCommand(Frame(), ID_PLAY));
    EXPECT_EQ(MenuText(ID_RECORD).utf8_string(), "録音(&R)");
    EXPECT_EQ(MenuText(ID_PLAY).utf8_string(), "演奏(&P)");
    // Items with ids of the view's commands.
    EXPECT_EQ(bar->FindItem(ID_ZOOM_IN_X)->GetItemLabelText().utf8_string(), "横に拡大");
    EXPECT_EQ(bar->FindItem(ID_KEYBOARD)->GetKind(), wxITEM_CHECK);
}

TEST_F(FrameTest, BarCommandTextChangesInPlaceAndPostsItsCommand)
{
    korvanel::SetMenuCommandText(Frame(), ID_PLAY, wxString::FromUTF8("停止(&P)"));
    EXPECT_EQ(MenuText(ID_PLAY).utf8_string(), "停止(&P)");
    korvanel::SetMenuCommandText(Frame(), ID_PLAY, wxString::FromUTF8("演奏(&P)"));

    // Catch the command before any handler runs: only its arrival matters here.
    struct Catch : wxEventFilter {
        int seen = 0;
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() == wxEVT_MENU && event.GetId() == ID_RECORD) {
                ++seen;
                return Event_Processed;
            }
            return Event_Skip;
        }
    } filter;
    wxEvtHandler::AddFilter(&filter);
    EXPECT_TRUE(korvanel::ActivateBarCommand(Frame(), ID_RECORD));
    ProcessEvents();
    EXPECT_FALSE(korvanel::ActivateBarCommand(Frame(), ID_PLAY)) << "greyed: no path";
    wxEvtHandler::RemoveFilter(&filter);
    EXPECT_EQ(filter.seen, 1);
}

// Whether the X server has the pointer at screen point at, over a window of the frame's
// (not one of another program on the same display). Asks the server itself.
bool PointerOverFrameAt(const wxPoint& at)
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (x != at.x || y != at.y) return false;
    GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    GtkWidget* frame = static_cast<GtkWidget*>(Frame()->GetHandle());
    return under && gdk_window_get_toplevel(under) == gtk_widget_get_window(frame);
}

// A quick click (press and release well inside GTK's menu-shell timeout) must choose a
// command that stands on the bar itself, as it does for the items of a popup. Each step
// waits for what it needs (the item laid out, the pointer on it, the command), so a
// busy machine makes it slower, not wrong.
TEST_F(FrameTest, QuickClickOnABarCommandChoosesIt)
{
    constexpr int kProbe = 1999;
    korvanel::InsertBarCommand(Frame(), 0, kProbe, "probe(&Q)");
    int chosen = 0;
    auto count = [&chosen](wxCommandEvent&) { ++chosen; };
    Frame()->Bind(wxEVT_MENU, count, kProbe);

    wxRect where;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        where = korvanel::BarCommandScreenRect(Frame(), kProbe);
        return where.width > 1 && where.height > 1;
    })) << "the new item was never laid out";
    ProcessEvents();  // the bar's other items moved along with it
    where = korvanel::BarCommandScreenRect(Frame(), kProbe);
    const wxPoint at = where.GetPosition() + wxPoint(where.width / 2, where.height / 2);
    Frame()->Raise();
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    ASSERT_TRUE(ProcessEventsUntil([&] { return PointerOverFrameAt(at); }))
        << "the pointer never reached the item, or another window covers it";
    sim.MouseClick();
    EXPECT_TRUE(ProcessEventsUntil([&] { return chosen > 0; })) << "the click chose nothing";
    ProcessEvents();
    EXPECT_EQ(chosen, 1);

    Frame()->Unbind(wxEVT_MENU, count, kProbe);
    korvanel::RemoveBarCommand(Frame(), kProbe);
    EXPECT_FALSE(korvanel::IsBarCommand(Frame(), kProbe));
}

TEST_F(FrameTest, ToolBarHasTheEightButtonsInOrder)
{
    wxToolBar* bar = Frame()->GetToolBar();
    ASSERT_NE(bar, nullptr);
    const int expected[] = {wxID_NEW,  wxID_OPEN,  wxID_SAVE,      wxID_SEPARATOR, wxID_CUT,
                            wxID_COPY, wxID_PASTE, wxID_SEPARATOR, wxID_PRINT,     wxID_ABOUT};
    ASSERT_EQ(bar->GetToolsCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(int(i));
        if (expected[i] == wxID_SEPARATOR) {
            EXPECT_TRUE(tool->IsSeparator()) << i;
        } else {
            EXPECT_EQ(tool->GetId(), expected[i]) << i;
        }
    }
    EXPECT_EQ(bar->GetToolShortHelp(wxID_OPEN).utf8_string(), "開く");
    EXPECT_EQ(bar->GetToolLongHelp(wxID_OPEN).utf8_string(), "既存のﾌｧｲﾙを開く");
    // No handler anywhere for cut, copy and paste: greyed.
    Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(bar->GetToolEnabled(wxID_CUT));
    EXPECT_TRUE(bar->GetToolEnabled(wxID_OPEN));
}

TEST_F(FrameTest, StatusBarShowsPromptsWhileHighlightedAndReadyWhenIdle)
{
    wxStatusBar* status = Frame()->GetStatusBar();
    ASSERT_EQ(status->GetFieldsCount(), 6);  // the five of the original and the play time
    EXPECT_EQ(status->GetStatusText(0).utf8_string(), "ﾚﾃﾞｨ");
    struct Case {
        int id;
        const char* prompt;
    };
    const Case cases[] = {{ID_ZOOM_IN_X, "イベントの表示を横方向に拡大"},
                          {ID_ZOOM_OUT_Y, "イベントの表示を縦方向に縮小"},
                          {wxID_OPEN, "既存のﾌｧｲﾙを開く"},
                          {ID_DETAIL_INFO, "標準MIDIファイルの詳細情報表示"},
                          {wxID_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示"}};
    for (const Case& c : cases) {
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, Frame()->GetMenuBar()->GetMenu(0));
        Frame()->ProcessWindowEvent(open);
        wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, c.id);
        Frame()->ProcessWindowEvent(highlight);
        EXPECT_EQ(status->GetStatusText(0).utf8_string(), c.prompt);
        wxMenuEvent close(wxEVT_MENU_CLOSE, 0, Frame()->GetMenuBar()->GetMenu(0));
        Frame()->ProcessWindowEvent(close);
        ProcessEvents();
        EXPECT_EQ(status->GetStatusText(0).utf8_string(), "ﾚﾃﾞｨ");
    }
    // A tool bar button's prompt while the pointer rests on it.
    Frame()->GetToolBar()->OnMouseEnter(wxID_PRINT);
    EXPECT_EQ(status->GetStatusText(0).utf8_string(), "作業中のﾌｧｲﾙを印刷");
    Frame()->GetToolBar()->OnMouseEnter(wxID_ANY);
    EXPECT_EQ(status->GetStatusText(0).utf8_string(), "ﾚﾃﾞｨ");
}

// The two commands on the bar itself prompt too while selected: when the keyboard
// walks the active menu bar onto them (F10, then the arrow keys), or the pointer.
TEST_F(FrameTest, BarCommandsShowTheirPromptsWhenSelected)
{
    wxStatusBar* status = Frame()->GetStatusBar();
    Frame()->Raise();
    ProcessEvents(std::chrono::milliseconds(200));
    wxUIActionSimulator sim;
    const wxRect frame = Frame()->GetScreenRect();
    sim.MouseMove(frame.GetLeft() + frame.width / 2, frame.GetTop() + frame.height / 2);
    ProcessEvents(std::chrono::milliseconds(100));
    auto waitFor = [status](const char* text) {
        for (int i = 0; i < 100 && status->GetStatusText(0).utf8_string() != text; ++i)
            ProcessEvents(std::chrono::milliseconds(20));
        return status->GetStatusText(0).utf8_string();
    };
    sim.KeyDown(WXK_F10);
    sim.KeyUp(WXK_F10);
    ProcessEvents(std::chrono::milliseconds(200));
    sim.Char(WXK_RIGHT);  // from the file menu to 録音
    EXPECT_EQ(waitFor("録音開始/停止"), "録音開始/停止");
    sim.Char(WXK_ESCAPE);
    ProcessEvents(std::chrono::milliseconds(100));
    sim.Char(WXK_ESCAPE);
    EXPECT_EQ(waitFor("ﾚﾃﾞｨ"), "ﾚﾃﾞｨ");

    korvanel::EnableMenuCommand(Frame(), ID_PLAY, true);  // GTK selects no greyed item
    ASSERT_TRUE(korvanel::SelectBarCommand(Frame(), ID_PLAY, true));
    EXPECT_EQ(waitFor("標準MIDIファイルの再生/停止"), "標準MIDIファイルの再生/停止");
    korvanel::SelectBarCommand(Frame(), ID_PLAY, false);
    EXPECT_EQ(waitFor("ﾚﾃﾞｨ"), "ﾚﾃﾞｨ");
    korvanel::EnableMenuCommand(Frame(), ID_PLAY, false);
}

TEST_F(FrameTest, ToolBarAndStatusBarCanBeHiddenWithCheckMarks)
{
    EXPECT_TRUE(MenuChecked(ID_VIEW_TOOLBAR));
    PostCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Frame()->GetToolBar()->IsShown());
    EXPECT_FALSE(MenuChecked(ID_VIEW_TOOLBAR));
    PostCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(Frame()->GetToolBar()->IsShown());
    PostCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(MenuChecked(ID_VIEW_STATUS_BAR));
    PostCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(Frame()->GetStatusBar()->IsShown());
}

TEST_F(FrameTest, AboutBoxRunsModallyFromItsCommandAndChangesNothing)
{
    const wxString title = Frame()->GetTitle();
    wxTEST_DIALOG(SendCommand(wxID_ABOUT), wxExpectDismissableModal<CAboutDlg>(wxID_OK));
    EXPECT_EQ(Frame()->GetTitle(), title);
    EXPECT_EQ(FindTopLevel<CAboutDlg>(), nullptr);
}

// The notice line is --version's, and no line of the box is cut off by its control.
TEST_F(FrameTest, AboutBoxShowsTheVersionsNoticeUncut)
{
    auto* about = new CAboutDlg(Frame());
    std::vector<std::string> texts;
    for (wxWindow* child : about->GetChildren()) {
        auto* text = wxDynamicCast(child, wxStaticText);
        if (!text) continue;
        texts.push_back(text->GetLabel().utf8_string());
        EXPECT_LE(text->GetTextExtent(text->GetLabel()).x, text->GetSize().x) << texts.back();
    }
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), KORVANEL_COPYRIGHT) != texts.end())
        << "notice: " << (texts.size() > 1 ? texts[1] : "");
    about->Destroy();
    ProcessEvents();
}

// The box itself, shown without a modal loop: the OK button, Enter (the keyboard, to
// the focused default button) and Esc each close it through OK.
TEST_F(FrameTest, AboutBoxClosesWithOkEnterAndEsc)
{
    for (int way = 0; way < 3; ++way) {
        auto* about = new CAboutDlg(Frame());
        EXPECT_EQ(about->GetTitle().utf8_string(), "バージョン情報(Korvanel)");
        int pressed = 0;
        about->Bind(wxEVT_BUTTON, [&pressed](wxCommandEvent& e) {
            pressed = e.GetId();
            e.Skip();
        });
        about->Show();
        about->Raise();
        about->FindWindow(wxID_OK)->SetFocus();
        ProcessEvents(std::chrono::milliseconds(100));
        if (way == 0) {
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(about->FindWindow(wxID_OK));
            about->FindWindow(wxID_OK)->ProcessWindowEvent(click);
        } else if (way == 1) {
            // Without a window manager the keyboard follows the pointer.
            wxUIActionSimulator sim;
            const wxRect box = about->GetScreenRect();
            sim.MouseMove(box.x + box.width / 2, box.y + box.height / 2);
            ProcessEvents(std::chrono::milliseconds(50));
            sim.Char(WXK_RETURN);
        } else {
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(about);
            about->ProcessWindowEvent(key);
        }
        ProcessEvents(std::chrono::milliseconds(100));
        EXPECT_FALSE(about->IsShown()) << "way " << way;
        EXPECT_EQ(pressed, wxID_OK) << "way " << way;
        about->Destroy();
        ProcessEvents();
    }
}

// Last: the program ends (under ctest, in a process of its own).
TEST(FrameExit, ExitClosesTheFrame)
{
    ASSERT_TRUE(StartApp());
    Doc()->Modify(false);
    PostCommand(ID_APP_EXIT);
    ProcessEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(Frame(), nullptr);
}

}  // namespace

namespace {

// GTK 3 draws no icon in a message box: the program gives error, warning and question
// boxes the theme's icon for their type, and leaves plain ones alone.
TEST_F(FrameTest, ErrorBoxesShowTheErrorIcon)
{
    const struct {
        GtkMessageType type;
        bool icon;
    } cases[] = {{GTK_MESSAGE_ERROR, true},
                 {GTK_MESSAGE_WARNING, true},
                 {GTK_MESSAGE_QUESTION, true},
                 {GTK_MESSAGE_INFO, false},
                 {GTK_MESSAGE_OTHER, false}};
    for (const auto& c : cases) {
        GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, c.type, GTK_BUTTONS_OK, "%s", "text");
        gtk_widget_show(box);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(box));
        G_GNUC_END_IGNORE_DEPRECATIONS
        EXPECT_EQ(image != nullptr, c.icon) << "type " << int(c.type);
        if (image) {
            const gchar* name = nullptr;
            gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
            if (c.type == GTK_MESSAGE_ERROR) {
                EXPECT_STREQ(name, "dialog-error");
            }
        }
        gtk_widget_destroy(box);
    }
}

}  // namespace
