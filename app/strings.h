// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The string table: the application's name, the idle text of the status bar, and each
// command's prompt (shown in the status bar while its item or button is highlighted)
// and tool tip. Texts are UTF-8.
#include <string>

namespace korvanel::app {

constexpr const char* kAppName = "Korvanel";
constexpr const char* kIdleText = "ﾚﾃﾞｨ";
constexpr const char* kUntitledName = "無題";

// The message when an entry of the recent-file list names a file that is gone (wx's
// Japanese catalog has no text for it).
std::string MissingRecentFileText(const std::string& path);

// The prompt of a command by its wx id (the text before "\n"); empty when it has none.
std::string CommandPrompt(int id);
// The tool tip of a tool-bar command (the text after "\n"); empty when it has none.
std::string CommandToolTip(int id);

}  // namespace korvanel::app
