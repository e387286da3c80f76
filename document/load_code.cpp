// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/load_code.h"

namespace korvanel {

// Codes outside the four failures, including values the enum does not name, give an empty string,
// so the result is never null.
const char* LoadCodeMessage(int code)
{
    switch (code) {
    case kLoadBadHeaderMark: return "ファイルヘッダマーク(MThd)が不正です.";
    case kLoadBadHeaderLength: return "ファイルヘッダの長さが不正です.";
    case kLoadBadTrackMark: return "トラックヘッダマーク(MTrk)が不正です.";
    case kLoadUnexpectedEnd: return "予期しないところでファイルエンドに達しました.";
    default: return "";
    }
}

}  // namespace korvanel
