// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The listing's fixed texts as CP932 bytes. They are written in the source as UTF-8
// and converted once, on first use (thread-safe).
#include <array>
#include <string>

namespace korvanel {

// A short fixed text padded to 32 bytes, so that it is copied with one fixed-size move
// (the bytes past size are copied too and then written over).
struct PaddedText {
    std::array<char, 32> bytes{};
    size_t size = 0;
};

struct ListingTexts {
    std::string fileName;                           // "ファイル名="
    std::string format;                             // "フォーマット="
    std::string trackCount;                         // "トラック数="
    std::string countMismatch;                      // "ヘッダと実際のトラック数が異なります="
    std::string trackHeading;                       // "--- トラックの先頭 --- 長さ="
    std::array<std::string, 16> channelNames;       // by the status byte's high four bits
    std::array<PaddedText, 16> paddedChannelNames;  // the same, for the channel lines
    std::string sysStatus;                          // " ステータス="
    std::string sysKind;                            // " 種類="
    std::string sysLength;                          // " 長さ="
    std::string endOfTrack;                         // " トラック終わり "
    std::string tempo;                              // " テンポ "
    std::string tempoUnit;                          // " μ秒/四分音符"
    std::string timeSignature;                      // " 拍子="
    std::string midiClock;                          // " (MIDIｸﾛｯｸ="
    std::string thirtySeconds;                      // " 32分音符="
    std::string key;                                // " キー "
    std::string unknownKey;                         // " キー?? "
};

const ListingTexts& Cp932Texts();

}  // namespace korvanel
