// SPDX-License-Identifier: GPL-3.0-or-later
#include "sarbelin/listing_texts.h"

#include <algorithm>

#include "text/cp932.h"

namespace korvanel {
namespace {

// Converts the listing's fixed UTF-8 literals to CP932 and gathers them in one struct. The padded
// channel names are copies of the converted ones, so they are filled last of the two. Callers
// share a single constant instance through Cp932Texts.
ListingTexts MakeTexts()
{
    ListingTexts t;
    t.fileName = Utf8ToCp932("ファイル名=");
    t.format = Utf8ToCp932("フォーマット=");
    t.trackCount = Utf8ToCp932("トラック数=");
    t.countMismatch = Utf8ToCp932("ヘッダと実際のトラック数が異なります=");
    t.trackHeading = Utf8ToCp932("--- トラックの先頭 --- 長さ=");
    // 0x0 to 0x7 are no channel status; the name ends in a half-width voiced-sound mark.
    const std::string unknown = Utf8ToCp932("不明ﾞ");
    for (int i = 0; i < 8; ++i) t.channelNames[i] = unknown;
    // The index is the status byte shifted right by four: 0x93 gives 0x9, the name set on the next
    // line.
    t.channelNames[0x8] = Utf8ToCp932("ﾉｰﾄｵﾌ");
    t.channelNames[0x9] = Utf8ToCp932("ﾉｰﾄｵﾝ");
    t.channelNames[0xA] = Utf8ToCp932("ﾎﾟﾘﾌｫﾆｯｸｷｰﾌﾟﾚｯｼｬ");
    t.channelNames[0xB] = Utf8ToCp932("ｺﾝﾄﾛｰﾙﾁｪﾝｼﾞ");
    t.channelNames[0xC] = Utf8ToCp932("ﾌﾟﾛｸﾞﾗﾑﾁｪﾝｼﾞ");
    t.channelNames[0xD] = Utf8ToCp932("ﾁｬﾝﾈﾙﾌﾟﾚｯｼｬ");
    t.channelNames[0xE] = Utf8ToCp932("ﾋﾟｯﾁﾍﾞﾝﾄﾞ");
    // 0xF never reaches the channel line maker; kept printable all the same.
    t.channelNames[0xF] = unknown;
    for (size_t i = 0; i < t.channelNames.size(); ++i) {
        PaddedText& padded = t.paddedChannelNames[i];
        // The size counts CP932 bytes, one per half-width character, so this first name has 5; a
        // name over 32 bytes would be cut here.
        padded.size = std::min(t.channelNames[i].size(), padded.bytes.size());
        std::copy_n(t.channelNames[i].begin(), padded.size, padded.bytes.begin());
    }
    t.sysStatus = Utf8ToCp932(" ステータス=");
    t.sysKind = Utf8ToCp932(" 種類=");
    t.sysLength = Utf8ToCp932(" 長さ=");
    t.endOfTrack = Utf8ToCp932(" トラック終わり ");
    t.tempo = Utf8ToCp932(" テンポ ");
    t.tempoUnit = Utf8ToCp932(" μ秒/四分音符");
    t.timeSignature = Utf8ToCp932(" 拍子=");
    t.midiClock = Utf8ToCp932(" (MIDIｸﾛｯｸ=");
    t.thirtySeconds = Utf8ToCp932(" 32分音符=");
    t.key = Utf8ToCp932(" キー ");
    t.unknownKey = Utf8ToCp932(" キー?? ");
    return t;
}

}  // namespace

const ListingTexts& Cp932Texts()
{
    // If the conversion throws, the static stays uninitialized and the next call tries again.
    static const ListingTexts texts = MakeTexts();
    return texts;
}

}  // namespace korvanel
