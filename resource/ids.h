// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command and control ids. The framework's standard commands map to wx's stock ids.
// The program's own commands keep their original numbers less kOwnIdOffset: wx takes
// menu and window ids only below 0x7FFF, and the originals (32771 to 32784) lie above.
#include <wx/defs.h>

constexpr int kOwnIdOffset = 30000;

enum KorvanelCommand : int {
    ID_KEYBOARD = 32771 - kOwnIdOffset,  // 表示 > キーボード
    ID_ZOOM_IN_Y = 32772 - kOwnIdOffset,
    ID_DETAIL_INFO = 32773 - kOwnIdOffset,
    ID_MIDI_SET = 32774 - kOwnIdOffset,
    ID_RHYTHM = 32775 - kOwnIdOffset,
    ID_ZOOM_OUT_Y = 32776 - kOwnIdOffset,
    ID_PLAY = 32781 - kOwnIdOffset,
    ID_RECORD = 32782 - kOwnIdOffset,
    ID_ZOOM_IN_X = 32783 - kOwnIdOffset,
    ID_ZOOM_OUT_X = 32784 - kOwnIdOffset,
};

// The tool bar and status bar, and the menu items that show or hide them (59392 and
// 59393 originally; moved below wx's limit like the program's own).
constexpr int ID_VIEW_TOOLBAR = 59392 - 50000;
constexpr int ID_VIEW_STATUS_BAR = 59393 - 50000;

// The exit command (57665 originally): not wx's stock exit id, which GTK gives the
// accelerator Ctrl+Q that the menu does not have.
constexpr int ID_APP_EXIT = 57665 - 50000;

// The greyed place holder that stands for the recent-file list while it is empty.
constexpr int ID_RECENT_PLACEHOLDER = 32800 - kOwnIdOffset;
// Commands of the accelerator table that no part of the program handles: next and
// previous pane.
constexpr int ID_NEXT_PANE = 32801 - kOwnIdOffset;
constexpr int ID_PREV_PANE = 32802 - kOwnIdOffset;
// Beyond the original commands: pause and resume the song playing (also the space bar),
// and move the start point of the next play back to the song's beginning (Home).
constexpr int ID_PAUSE = 32803 - kOwnIdOffset;
constexpr int ID_START_HOME = 32804 - kOwnIdOffset;
// Beyond the original commands: record to the rhythm machine's click (a checked item).
constexpr int ID_CLICK_RECORD = 32805 - kOwnIdOffset;
// The status-bar pane after the four indicators: the play time ("m:ss.s / m:ss.s" while a
// song plays, its length otherwise).
constexpr int kTimePane = 5;
// The text the time pane is at least as wide as; it widens for a longer one. Its width
// is the text's and kTimePanePadding: the label's margins and, as the last pane, the
// window's size grip.
constexpr const char* kTimePaneWidest = "000:00.0 / 000:00.0";
constexpr int kTimePanePadding = 32;
// Status-bar indicator panes, in pane order after the message pane (names only: the
// panes are addressed by position).
constexpr int ID_INDICATOR_KANA = 59142;
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;
// Beyond the original commands: the time ruler above the picture, shown or hidden.
constexpr int ID_RULER = 32806 - kOwnIdOffset;
// Beyond the original commands, for practice (表示 menu): loop between the start and
// end points, the playback tempo (a choice of six, and a step up or down), panic.
constexpr int ID_LOOP = 32807 - kOwnIdOffset;
constexpr int ID_TEMPO_FASTER = 32808 - kOwnIdOffset;
constexpr int ID_TEMPO_SLOWER = 32809 - kOwnIdOffset;
constexpr int ID_PANIC = 32810 - kOwnIdOffset;
constexpr int ID_TEMPO_FIRST = 32811 - kOwnIdOffset;  // one id a tempo of kPracticeTempos, in order
constexpr unsigned kPracticeTempos[] = {50, 75, 100, 125, 150, 200};
