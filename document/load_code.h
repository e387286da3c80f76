// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a load step reports: the reader's codes and their messages. Plain C++, no toolkit.

namespace korvanel {

// Load codes; 2 to 5 index the message table.
enum LoadCode : int {
    kLoadHeaderOk = 0,
    kLoadTrackOk = 1,
    kLoadBadHeaderMark = 2,
    kLoadBadHeaderLength = 3,
    kLoadBadTrackMark = 4,
    kLoadUnexpectedEnd = 5,
};

// The message shown for a load code (UTF-8); empty for 0 and 1.
const char* LoadCodeMessage(int code);

}  // namespace korvanel
