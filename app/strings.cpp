// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/strings.h"

#include <wx/defs.h>

#include "resource/ids.h"
#include "document/shown_name.h"

namespace korvanel::app {
namespace {

// Holds the Japanese status-bar prompts and tool tips of the commands in one table keyed by
// command id, and words the notice about a recent file that is gone. Both texts of a command share
// one string, split at its first newline: the prompt stands before it, the tool tip after it. An
// id that is not in the table gives empty strings, so callers need no check of their own.
struct Entry {
    int id;
    const char* text;  // "prompt" or "prompt\ntool tip"
};

// By the wx id that stands for each original command number.
constexpr Entry kStrings[] = {
    {ID_KEYBOARD, "キーボードの表示/非表示を切り替え"},
    {ID_ZOOM_IN_Y, "イベントの表示を縦方向に拡大"},
    {ID_DETAIL_INFO, "標準MIDIファイルの詳細情報表示"},
    {ID_MIDI_SET, "MIDI入出力設定"},
    {ID_RHYTHM, "リズム/メトロノーム"},
    {ID_ZOOM_OUT_Y, "イベントの表示を縦方向に縮小"},
    {ID_PLAY, "標準MIDIファイルの再生/停止"},
    {ID_RECORD, "録音開始/停止"},
    {ID_ZOOM_IN_X, "イベントの表示を横方向に拡大"},
    {ID_ZOOM_OUT_X, "イベントの表示を横方向に縮小"},
    {ID_PAUSE, "演奏の一時停止/再開"},
    {ID_START_HOME, "演奏の開始位置を曲の先頭に戻す"},
    {ID_CLICK_RECORD, "録音中にﾘｽﾞﾑﾏｼﾝのｸﾘｯｸを鳴らし, 1小節のｶｳﾝﾄの後に録音"},
    {ID_RULER, "小節と秒のルーラーの表示/非表示を切り替え"},
    {ID_LOOP, "開始位置から終了位置までを繰り返し演奏 (終了位置は Shift+クリック)"},
    {ID_TEMPO_FIRST, "演奏のテンポを変更"},
    {ID_TEMPO_FASTER, "演奏のテンポを上げる"},
    {ID_TEMPO_SLOWER, "演奏のテンポを下げる"},
    {ID_PANIC, "全チャンネルの発音を止め、ペダルとコントローラを戻す"},
    {wxID_NEW, "新規にﾌｧｲﾙを作成\n新規ﾌｧｲﾙ"},
    {wxID_OPEN, "既存のﾌｧｲﾙを開く\n開く"},
    {wxID_SAVE, "作業中のﾌｧｲﾙを保存\n保存"},
    {wxID_SAVEAS, "作業中のﾌｧｲﾙに名前をつけて保存\n名前をつけて保存"},
    {wxID_PRINT_SETUP, "ﾌﾟﾘﾝﾀ/印刷設定の変更\nﾌﾟﾘﾝﾀの設定"},
    {wxID_PRINT, "作業中のﾌｧｲﾙを印刷\n印刷"},
    {wxID_PREVIEW, "ﾌﾙｽｸﾘｰﾝで表示\n印刷ﾌﾟﾚﾋﾞｭｰ"},
    {wxID_FILE1, "指定のﾌｧｲﾙを開く"},
    {wxID_FILE2, "指定のﾌｧｲﾙを開く"},
    {wxID_FILE3, "指定のﾌｧｲﾙを開く"},
    {wxID_FILE4, "指定のﾌｧｲﾙを開く"},
    {wxID_COPY, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\n保存"},
    {wxID_CUT, "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\n切り取り"},
    {wxID_PASTE, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け\n貼り付け"},
    {wxID_UNDO, "直前に行った動作を元に戻す\nｱﾝﾄﾞｩ"},
    {wxID_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
    {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},
    {ID_NEXT_PANE, "次のｳｨﾝﾄﾞｳに切り替える\n次ﾍﾟｰｼﾞ"},
    {ID_PREV_PANE, "前のｳｨﾝﾄﾞｳに切り替える\n前ﾍﾟｰｼﾞ"},
    {ID_VIEW_TOOLBAR, "ﾂｰﾙﾊﾞｰの表示/非表示\nﾂｰﾙﾊﾞｰの表示/非表示"},
    {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽﾊﾞｰの表示/非表示\nｽﾃｰﾀｽﾊﾞｰの表示/非表示"},
    {wxID_CLOSE, "作業中のｳｨﾝﾄﾞｳを閉じ、変更したﾌｧｲﾙの保存を指示"},
};

// Scans from the top, so with a duplicate id the earlier entry wins. The pointer is to a literal
// and stays valid.
const char* Find(int id)
{
    for (const Entry& entry : kStrings)
        if (entry.id == id) return entry.text;
    return nullptr;
}

}  // namespace

// Only words the message; taking the entry off the list is up to the caller. The path goes through
// ShownName before it is quoted.
std::string MissingRecentFileText(const std::string& path)
{
    return "ファイル \"" + ShownName(path) +
           "\" が見つからないため開けませんでした.\n最近使ったファイルの一覧から外しました.";
}

std::string CommandPrompt(int id)
{
    const char* text = Find(id);
    if (!text) return {};
    const std::string all = text;
    // Without a newline find gives npos, and substr then returns the whole text, as for ID_PLAY.
    return all.substr(0, all.find('\n'));
}

std::string CommandToolTip(int id)
{
    const char* text = Find(id);
    if (!text) return {};
    const std::string all = text;
    const size_t newline = all.find('\n');
    // A text without a newline has no tool tip, and the prompt is not used in its place. For
    // wxID_OPEN the result is "開く", the part after the newline.
    return newline == std::string::npos ? std::string() : all.substr(newline + 1);
}

}  // namespace korvanel::app
