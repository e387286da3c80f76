// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu.h"

#include "resource/ids.h"
#include "app/strings.h"
#include "ui/menu_commands.h"

namespace korvanel::app {
namespace {

// Builds the main window's menu bar and its keyboard table. Each menu entry goes through one
// helper, which pairs a label written here with the status text that CommandPrompt finds for the
// same id, so a new command needs a label here and an entry in the string table. The menus are
// filled first, then hung on the bar, then the bar on the frame; the two bar commands come last
// because they are inserted through the frame.
wxString U(const char* text)
{
    return wxString::FromUTF8(text);
}

// A tab in the label separates the shown text from its shortcut, as in "\tCtrl+N". An id without a
// prompt gets an empty help text, not an error.
void Item(wxMenu* menu, int id, const char* label, wxItemKind kind = wxITEM_NORMAL)
{
    menu->Append(id, U(label), wxString::FromUTF8(CommandPrompt(id)), kind);
}

}  // namespace

void InstallMainMenu(wxFrame* frame)
{
    auto* file = new wxMenu;
    Item(file, wxID_NEW, "新規作成(&N)\tCtrl+N");
    Item(file, wxID_OPEN, "開く(&O)...\tCtrl+O");
    Item(file, wxID_SAVE, "上書き保存(&S)\tCtrl+S");
    Item(file, wxID_SAVEAS, "名前を付けて保存(&A)...");
    file->AppendSeparator();
    Item(file, wxID_PRINT, "印刷(&P)...\tCtrl+P");
    Item(file, wxID_PREVIEW, "印刷プレビュー(&V)");
    Item(file, wxID_PRINT_SETUP, "プリンタの設定(&R)...");
    file->AppendSeparator();
    // Has to stay at index 9, the value of kRecentFilesMenuPos: four items, a separator, three
    // print items and a separator take 0 to 8. An entry added above it shifts the position and the
    // constant must follow.
    Item(file, ID_RECENT_PLACEHOLDER, "最新のファイル");
    file->Enable(ID_RECENT_PLACEHOLDER, false);
    file->AppendSeparator();
    Item(file, ID_APP_EXIT, "アプリケーションの終了(&X)");

    auto* options = new wxMenu;
    Item(options, ID_RHYTHM, "ﾘｽﾞﾑﾏｼﾝ(&M)...");
    Item(options, ID_MIDI_SET, "MIDI設定(&M)...");
    Item(options, ID_CLICK_RECORD, "クリック付き録音(&C)", wxITEM_CHECK);

    auto* view = new wxMenu;
    Item(view, ID_KEYBOARD, "キーボード(&K)", wxITEM_CHECK);
    Item(view, ID_DETAIL_INFO, "詳細情報(&I)");
    view->Enable(ID_DETAIL_INFO, false);
    view->AppendSeparator();
    Item(view, ID_ZOOM_IN_X, "横に拡大(&U)");
    Item(view, ID_ZOOM_OUT_X, "横に縮小(&D)");
    Item(view, ID_ZOOM_IN_Y, "縦に拡大(&Z)");
    Item(view, ID_ZOOM_OUT_Y, "縦に縮小(&M)");
    view->AppendSeparator();
    Item(view, ID_PAUSE, "一時停止/再開(&A)\tSpace");
    Item(view, ID_START_HOME, "開始位置を先頭に(&B)\tHome");
    view->AppendSeparator();
    Item(view, ID_VIEW_TOOLBAR, "ツールバー(&T)", wxITEM_CHECK);
    Item(view, ID_VIEW_STATUS_BAR, "ステータスバー(&S)", wxITEM_CHECK);
    Item(view, ID_RULER, "ルーラー(&R)", wxITEM_CHECK);
    view->AppendSeparator();
    Item(view, ID_LOOP, "ループ再生(&L)\tCtrl+L", wxITEM_CHECK);
    auto* tempo = new wxMenu;
    // The ids run on from ID_TEMPO_FIRST in table order, so index 1 gets ID_TEMPO_FIRST + 1. The
    // help text is looked up by the first id for all of them, the only one of the run named in the
    // string table.
    for (size_t i = 0; i < std::size(kPracticeTempos); ++i)
        tempo->AppendRadioItem(ID_TEMPO_FIRST + int(i), wxString::Format("%u%%", kPracticeTempos[i]),
                               wxString::FromUTF8(CommandPrompt(ID_TEMPO_FIRST)));
    // Selects the third tempo, index 2; reordering kPracticeTempos changes which one starts
    // checked.
    tempo->Check(ID_TEMPO_FIRST + 2, true);
    tempo->AppendSeparator();
    Item(tempo, ID_TEMPO_FASTER, "テンポを上げる(&F)\tCtrl+Up");
    Item(tempo, ID_TEMPO_SLOWER, "テンポを下げる(&S)\tCtrl+Down");
    view->AppendSubMenu(tempo, U("再生テンポ(&E)"));
    Item(view, ID_PANIC, "パニック(&N)\tF12");

    auto* help = new wxMenu;
    Item(help, wxID_ABOUT, "バージョン情報(Korvanel) (&A)...");

    auto* bar = new wxMenuBar;
    bar->Append(file, U("ﾌｧｲﾙ(&F)"));
    bar->Append(options, U("ｵﾌﾟｼｮﾝ(&O)"));
    bar->Append(view, U("表示(&V)"));
    bar->Append(help, U("ﾍﾙﾌﾟ(&H)"));
    // The frame now owns the bar, which owns its menus, so nothing here is deleted.
    frame->SetMenuBar(bar);
    // The two commands on the bar itself, between the file and options menus.
    InsertBarCommand(frame, 1, ID_RECORD, U("録音(&R)"), wxString::FromUTF8(CommandPrompt(ID_RECORD)));
    // Also inserted at 1, which pushes record to 2: the bar reads file, play, record, options.
    InsertBarCommand(frame, 1, ID_PLAY, U("演奏(&P)"), wxString::FromUTF8(CommandPrompt(ID_PLAY)));
    EnableMenuCommand(frame, ID_PLAY, false);
}

wxAcceleratorTable MainAccelerators()
{
    // Several commands have two keys, such as Ctrl+C and Ctrl+Insert for copy. Keys also written
    // in the menu labels must be changed in both places.
    const wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, 'N', wxID_NEW},
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'S', wxID_SAVE},
        {wxACCEL_CTRL, 'P', wxID_PRINT},
        {wxACCEL_CTRL, 'Z', wxID_UNDO},
        {wxACCEL_ALT, WXK_BACK, wxID_UNDO},
        {wxACCEL_CTRL, 'X', wxID_CUT},
        {wxACCEL_SHIFT, WXK_DELETE, wxID_CUT},
        {wxACCEL_CTRL, 'C', wxID_COPY},
        {wxACCEL_CTRL, WXK_INSERT, wxID_COPY},
        {wxACCEL_CTRL, 'V', wxID_PASTE},
        {wxACCEL_SHIFT, WXK_INSERT, wxID_PASTE},
        {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
        {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
        {wxACCEL_NORMAL, WXK_SPACE, ID_PAUSE},
        {wxACCEL_NORMAL, WXK_HOME, ID_START_HOME},
        {wxACCEL_CTRL, 'L', ID_LOOP},
        {wxACCEL_CTRL, WXK_UP, ID_TEMPO_FASTER},
        {wxACCEL_CTRL, WXK_DOWN, ID_TEMPO_SLOWER},
        {wxACCEL_NORMAL, WXK_F12, ID_PANIC},
    };
    return wxAcceleratorTable(int(std::size(entries)), entries);
}

}  // namespace korvanel::app
