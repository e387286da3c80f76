#pragma once
// Command and control ids. The program's own commands keep their original numbers;
// the framework's standard ones map to wx's stock ids where wx has one.
#include <wx/defs.h>

enum KorvanelCommand : int {
    ID_KEYBOARD = 32771,     // 表示 > キーボード
    ID_ZOOM_IN_Y = 32772,
    ID_DETAIL_INFO = 32773,
    ID_MIDI_SET = 32774,
    ID_RHYTHM = 32775,
    ID_ZOOM_OUT_Y = 32776,
    ID_PLAY = 32781,
    ID_RECORD = 32782,
    ID_ZOOM_IN_X = 32783,
    ID_ZOOM_OUT_X = 32784,
};

// Framework commands by their original numbers, for tables and tests.
constexpr int ID_ORIG_FILE_NEW = 57600;
constexpr int ID_ORIG_FILE_OPEN = 57601;
constexpr int ID_ORIG_FILE_SAVE = 57603;
constexpr int ID_ORIG_FILE_SAVE_AS = 57604;
constexpr int ID_ORIG_PRINT_SETUP = 57606;
constexpr int ID_ORIG_PRINT = 57607;
constexpr int ID_ORIG_PRINT_PREVIEW = 57608;
constexpr int ID_ORIG_MRU_FIRST = 57616;
constexpr int ID_ORIG_APP_ABOUT = 57664;
constexpr int ID_ORIG_APP_EXIT = 57665;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// The greyed place holder that stands for the recent-file list while it is empty.
constexpr int ID_RECENT_PLACEHOLDER = 32800;
// Commands of the accelerator table that no part of the program handles: next and
// previous pane.
constexpr int ID_NEXT_PANE = 32801;
constexpr int ID_PREV_PANE = 32802;
// Status-bar indicator panes, in pane order after the message pane.
constexpr int ID_INDICATOR_KANA = 59142;
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;
