// SPDX-License-Identifier: GPL-3.0-or-later
// Each rule is an English pattern and its Japanese wording. In a pattern, "{}" stands
// for any text kept as it is (a path, a name, a number) and "{r}" for a text that is
// itself worded again (the reason after a colon); in the wording, "{0}", "{1}", ...
// take them in order. The first rule that matches the whole text wins.
#include "document/messages_ja.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace korvanel {
namespace {

// Turns an English message into Japanese with two constant tables: sentence patterns tried in
// order, and the system's error texts. JapaneseMessage hands the text to Reword, which looks among
// the system texts first and then runs Match against the patterns until one covers the text whole.
// Match collects the text behind each placeholder, Reword puts the {r} ones through itself again,
// and Fill sets them all into the Japanese wording. Last, JapaneseMessage replaces the
// synthesizer's name wherever it is left.
struct Rule {
    // Compared byte for byte with the message, its full stop included, so a sentence changed where
    // it is made must be changed here too, or it falls through to the later rules. Match takes a
    // '{' as the start of a placeholder, not as plain text.
    const char* english;
    // The numbers count {} and {r} together from the left: in the read-only rule {0} is the path
    // and {1} the reason. Fill reads a single digit, so {9} is the last that can be used.
    const char* japanese;
};

// A narrow pattern must stand before a wider one that also fits its texts. The message Could not
// save "a.mid": Permission denied. The previous file is unchanged. also fits the plain Could not
// save "{}": {r}. pattern; were that one first, the second sentence would be swallowed by the
// reason and the reason would stay English.
constexpr Rule kRules[] = {
    // Reading and writing files (document/file_io.cpp).
    {"Cannot read \"{}\": it is a folder, not a file.", "\"{0}\" を読めません: ファイルではなくフォルダです。"},
    {"Cannot read \"{}\": it is a named pipe (FIFO), not a regular file.",
     "\"{0}\" を読めません: 通常のファイルではなく名前付きパイプ (FIFO) です。"},
    {"Cannot read \"{}\": it is a device, not a regular file.",
     "\"{0}\" を読めません: 通常のファイルではなくデバイスです。"},
    {"Cannot read \"{}\": it is a socket, not a regular file.",
     "\"{0}\" を読めません: 通常のファイルではなくソケットです。"},
    {"Cannot read \"{}\": it is not a regular file.", "\"{0}\" を読めません: 通常のファイルではありません。"},
    {"Cannot read {}: it holds more than the {} that are read from a stream.",
     "{0} を読めません: ストリームから読むのは {1} までです。"},
    {"Cannot read \"{}\": there is not enough memory for a file of that size.",
     "\"{0}\" を読めません: この大きさのファイルを読むにはメモリが足りません。"},
    {"Cannot open \"{}\": {r}.", "\"{0}\" を開けません: {1}。"},
    {"Cannot read \"{}\": {r}.", "\"{0}\" を読めません: {1}。"},
    {"Could not save \"{}\": it is a folder.", "\"{0}\" に保存できませんでした: フォルダです。"},
    {"Could not save \"{}\": it is not a regular file.",
     "\"{0}\" に保存できませんでした: 通常のファイルではありません。"},
    {"Could not save \"{}\": the existing file is read-only ({r}).",
     "\"{0}\" に保存できませんでした: 既存のファイルは読み取り専用です ({1})。"},
    {"Could not save \"{}\": the folder \"{}\" does not exist ({r}).",
     "\"{0}\" に保存できませんでした: フォルダ \"{1}\" がありません ({2})。"},
    {"Could not save \"{}\": cannot create a file in the folder \"{}\" ({r}).",
     "\"{0}\" に保存できませんでした: フォルダ \"{1}\" にファイルを作れません ({2})。"},
    {"Could not save \"{}\": refusing to write through a symbolic link owned by another user in a shared folder "
     "(\"{}\"). Nothing was written.",
     "\"{0}\" に保存しませんでした: 共有フォルダにある、ほかのユーザのシンボリックリンク (\"{1}\") の先には書き込みません。"
     "何も書き込んでいません。"},
    {"Cannot save to \"{}\": refusing to write through a symbolic link owned by another user in a shared folder "
     "(\"{}\"). Nothing was written.",
     "\"{0}\" に保存できません: 共有フォルダにある、ほかのユーザのシンボリックリンク (\"{1}\") の先には書き込みません。"},
    {"Could not save \"{}\": a file of that name exists already.",
     "\"{0}\" に保存できませんでした: その名前のファイルが既にあります。"},
    {"Could not save \"{}\": cannot set the permissions: {r}. The previous file is unchanged.",
     "\"{0}\" に保存できませんでした: アクセス権を設定できません: {1}。元のファイルは変わっていません。"},
    {"Could not save \"{}\": {r}. The previous file is unchanged.",
     "\"{0}\" に保存できませんでした: {1}。元のファイルは変わっていません。"},
    {"Could not save \"{}\": {r}.", "\"{0}\" に保存できませんでした: {1}。"},
    // What a failed write's reason adds (document/file_io.cpp).
    {"{r} (the disk is full)", "{0} (ディスクがいっぱいです)"},
    {"{r} (the file size limit of this process, ulimit -f, was reached)",
     "{0} (このプロセスのファイルサイズの上限 ulimit -f に達しました)"},
    // The player (quilmo).
    {"No MIDI file was given.", "MIDIファイルが指定されていません。"},
    {"This is not a Standard MIDI File (no MThd header).",
     "標準MIDIファイルではありません (MThd ヘッダがありません)。"},
    {"The MIDI file's header is too short.", "MIDIファイルのヘッダが短すぎます。"},
    {"The MIDI file's time division is 0, so its timing is unknown.",
     "MIDIファイルの分解能 (4分音符あたりのティック数) が 0 なので、演奏のタイミングが決まりません。"},
    {"The MIDI file holds no track.", "MIDIファイルにトラックがありません。"},
    {"There is no MIDI output device {} (there are {}).",
     "MIDI出力デバイス {0} はありません (デバイスは {1} 個です)。"},
    {"MIDI output {} cannot be opened: {r}", "MIDI出力 {0} を開けません: {1}"},
    {"Cannot open {}: {r}.", "{0} を開けません: {1}。"},
    {"Cannot read {}.", "{0} を読めません。"},
    // MIDI devices (platform/).
    {"The operation succeeded.", "正常に終了しました。"},
    {"The MIDI device reported an error.", "MIDIデバイスがエラーを報告しました。"},
    {"There is no MIDI device with that number (it may have been removed).",
     "その番号のMIDIデバイスはありません (取り外された可能性があります)。"},
    {"The MIDI device is not enabled.", "MIDIデバイスが有効になっていません。"},
    {"The MIDI device is already in use.", "MIDIデバイスは既に使用中です。"},
    {"The given device handle is not valid (the device is not open).",
     "指定されたデバイスハンドルが無効です (デバイスが開かれていません)。"},
    {"No MIDI system or audio output is available for this device.",
     "このデバイスに使える MIDI システムまたは音声出力がありません。"},
    {"There is not enough memory for the MIDI device.", "MIDIデバイスのためのメモリが足りません。"},
    {"Buffers are still in the queue of the MIDI device.", "MIDIデバイスのキューにバッファがまだ残っています。"},
    {"Unknown MIDI error {}.", "不明な MIDI エラー {0} です。"},
    {"There is no MIDI input device {}.", "MIDI入力デバイス {0} はありません。"},
    {"There is no MIDI output device {}.", "MIDI出力デバイス {0} はありません。"},
    {"The MIDI input is not open.", "MIDI入力が開かれていません。"},
    {"The MIDI output is not open.", "MIDI出力が開かれていません。"},
    {"The MIDI input \"{}\" has gone away.", "MIDI入力 \"{0}\" が見つかりません。"},
    {"The MIDI output \"{}\" has gone away.", "MIDI出力 \"{0}\" が見つかりません。"},
    {"The MIDI output \"{}\" cannot be opened: JACK did not connect to it within {} ms.",
     "MIDI出力 \"{0}\" を開けません: JACK が {1} ミリ秒以内に接続しませんでした。"},
    {"The MIDI input \"{}\" cannot be opened: {r}", "MIDI入力 \"{0}\" を開けません: {1}"},
    {"The MIDI output \"{}\" cannot be opened: {r}", "MIDI出力 \"{0}\" を開けません: {1}"},
    {"The MIDI output refused a message: {}", "MIDI出力がメッセージを受け付けませんでした: {0}"},
    {"That is not a short MIDI message.", "短い MIDI メッセージではありません。"},
    {"An empty message cannot be sent.", "空のメッセージは送れません。"},
    {"No MIDI system is available: there is no ALSA sequencer (/dev/snd/seq) and no JACK server is running.",
     "使える MIDI システムがありません: ALSA シーケンサ (/dev/snd/seq) がなく、JACK サーバも動いていません。"},
    {"KORVANEL_MIDI_API=jack, but no JACK server is running.",
     "KORVANEL_MIDI_API=jack が指定されていますが、JACK サーバが動いていません。"},
    {"KORVANEL_MIDI_API=alsa, but the ALSA sequencer (/dev/snd/seq) cannot be opened.",
     "KORVANEL_MIDI_API=alsa が指定されていますが、ALSA シーケンサ (/dev/snd/seq) を開けません。"},
    {"The MIDI system refused a new client: {}", "MIDI システムが新しいクライアントを受け付けませんでした: {0}"},
    // The JACK client and the device chosen by name (platform/midi_*jack*.cpp, platform/device_choice.cpp).
    {"The MIDI output \"{}\" chosen in the MIDI settings is not there (unplugged, or its program has ended). "
     "Start it again or choose another output in the MIDI settings.",
     "MIDI設定で選んだMIDI出力 \"{0}\" がありません (取り外されたか、そのプログラムが終了しています)。"
     "もう一度起動するか、MIDI設定で別の出力を選んでください。"},
    {"The MIDI input \"{}\" chosen in the MIDI settings is not there (unplugged, or its program has ended). "
     "Start it again or choose another input in the MIDI settings.",
     "MIDI設定で選んだMIDI入力 \"{0}\" がありません (取り外されたか、そのプログラムが終了しています)。"
     "もう一度起動するか、MIDI設定で別の入力を選んでください。"},
    {"The MIDI output \"{}\" took no message for a second (JACK is stuck), or the message is too long.",
     "MIDI出力 \"{0}\" が 1 秒間メッセージを受け取りませんでした (JACK が止まっています)。"
     "またはメッセージが長すぎます。"},
    {"The JACK server has stopped.", "JACK サーバが止まりました。"},
    {"No JACK server is running.", "JACK サーバが動いていません。"},
    {"Too many MIDI outputs are open at once.", "同時に開いている MIDI 出力が多すぎます。"},
    {"It has gone away.", "見つかりません。"},
    {"JACK refused to connect {} to it.", "JACK が {0} をそのポートに接続しませんでした。"},
    {"JACK refused to connect it to {}.", "JACK がそのポートを {0} に接続しませんでした。"},
    {"JACK did not connect it within {} ms.", "JACK が {0} ミリ秒以内に接続しませんでした。"},
    {"JACK did not connect to it within {} ms.", "JACK が {0} ミリ秒以内に接続しませんでした。"},
    {"JACK refused to make the ports {}:out and {}:in.", "JACK がポート {0}:out と {1}:in を作りませんでした。"},
    {"The MIDI system could not list its ports: {}", "MIDI システムがポートの一覧を作れませんでした: {0}"},
    {"Playback stopped: {r}", "演奏を止めました: {0}"},
    // The built-in synthesizer (platform/synth*.cpp).
    {"The built-in synthesizer's SoundFont {} is missing.", "内蔵シンセサイザーの SoundFont {0} がありません。"},
    {"The built-in synthesizer's SoundFont {} cannot be read: {r}.",
     "内蔵シンセサイザーの SoundFont {0} を読めません: {1}。"},
    {"The built-in synthesizer's SoundFont {} is missing (install the package timgm6mb-soundfont).",
     "内蔵シンセサイザーの SoundFont {0} がありません (パッケージ timgm6mb-soundfont をインストールしてください)。"},
    {"The built-in synthesizer could not be set up (out of memory).",
     "内蔵シンセサイザーを準備できませんでした (メモリが足りません)。"},
    {"The built-in synthesizer could not be started: {}", "内蔵シンセサイザーを起動できませんでした: {0}"},
    {"The built-in synthesizer could not load the SoundFont {}: {}",
     "内蔵シンセサイザーが SoundFont {0} を読み込めませんでした: {1}"},
    {"The built-in synthesizer found no audio output: no sound server answered (tried {}). Start PipeWire, "
     "PulseAudio or JACK, or choose a MIDI output port in the MIDI settings.",
     "内蔵シンセサイザーの音声出力がありません: 応答するサウンドサーバがありません (試したもの: {0})。"
     "PulseAudio (PipeWire では pipewire-pulse) か JACK を起動するか、MIDI設定で MIDI 出力ポートを選んでください。"},
    // A second start (app/single_instance.h).
    {"The Korvanel window already open does not answer, so this start opens a window of its own.",
     "既に開いている Korvanel のウィンドウが応答しないので、新しいウィンドウで開きます。"},
    // The player's "path: reason" (last: it matches many texts).
    {"{}: {r}", "{0}: {1}"},
};

// The system's texts of the errors a user meets with files, by number.
struct Errno {
    // A message carries only the error's text, not its number, so Reword turns this into text with
    // std::strerror to compare the two.
    int code;
    // Has no closing full stop, as the wording around it brings its own where one is wanted. An
    // error not listed stays as the system words it, within a sentence that is otherwise Japanese.
    const char* japanese;
};
constexpr Errno kErrnos[] = {
    {ENOENT, "ファイルまたはフォルダがありません"},
    {EACCES, "アクセスが許可されていません"},
    {EPERM, "操作が許可されていません"},
    {EISDIR, "フォルダです"},
    {ENOTDIR, "フォルダではありません"},
    {ENOSPC, "ディスクに空きがありません"},
    {EDQUOT, "ディスクの使用量の上限を超えました"},
    {EROFS, "読み取り専用のファイルシステムです"},
    {ENOMEM, "メモリが足りません"},
    {EFBIG, "ファイルが大きすぎます"},
    {ENAMETOOLONG, "ファイル名が長すぎます"},
    {EIO, "入出力エラーです"},
    {ELOOP, "シンボリックリンクの階層が多すぎます"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENXIO, "そのデバイスまたはアドレスはありません"},
    {ETXTBSY, "ファイルが使用中です"},
    {EBUSY, "デバイスまたはリソースが使用中です"},
    {EEXIST, "ファイルが既にあります"},
    {EINVAL, "引数が不正です"},
    {EXDEV, "別のファイルシステムです"},
};

// Matches by backtracking: the literal part before the first placeholder is compared, then ever
// longer values are tried for the placeholder while a recursive call matches the rest. On success
// both vectors have gained one entry per placeholder, from left to right; on failure they are as
// they were at the call. The tries multiply with each further placeholder, so keep their number in
// a pattern small.
bool Match(std::string_view text, std::string_view pattern, std::vector<std::string>& values, std::vector<bool>& reword)
{
    const size_t hole = pattern.find('{');
    // For a pattern that ends in a placeholder the rest is empty, so this makes the last value
    // reach the end of the text.
    if (hole == std::string_view::npos) return text == pattern;
    // A text shorter than the literal part differs from it here, so the remove_prefix below stays
    // within the text.
    if (text.substr(0, hole) != pattern.substr(0, hole)) return false;
    const size_t close = pattern.find('}', hole);
    const bool again = pattern.substr(hole, close - hole + 1) == "{r}";
    const std::string_view rest = pattern.substr(close + 1);
    text.remove_prefix(hole);
    // The shortest value that lets the rest match; a value is never empty.
    for (size_t length = 1; length <= text.size(); ++length) {
        // Added before the recursive call, so that the values of later placeholders land behind
        // this one. With "Unknown MIDI error {}." and the number 12, the value "1" leaves "2."
        // against "." and is taken off again; "12" leaves "." and matches.
        values.emplace_back(text.substr(0, length));
        reword.push_back(again);
        if (Match(text.substr(length), rest, values, reword)) return true;
        values.pop_back();
        reword.pop_back();
    }
    return false;
}

// Values go straight to the output and are not scanned for placeholders, so a path that itself
// holds {1} comes out as it is. A number with no value behind it adds nothing.
std::string Fill(const char* wording, const std::vector<std::string>& values)
{
    std::string out;
    for (const char* p = wording; *p; ++p) {
        // The tests stop at the string's closing zero, so a '{' at the very end reads nothing past
        // it.
        if (*p == '{' && p[1] >= '0' && p[1] <= '9' && p[2] == '}') {
            const size_t index = size_t(p[1] - '0');
            if (index < values.size()) out += values[index];
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

// Example, with English system texts: "No space left on device (the disk is full)" is not a system
// text as a whole, but fits the rule "{r} (the disk is full)". Its value comes back here one level
// deeper, is found as the text of ENOSPC, and Fill adds the Japanese bracket after it.
std::string Reword(const std::string& text, int depth)
{
    // Done before the depth test, so a system error is found at the deepest level too.
    // std::strerror follows the locale of the process, so a text made in another language is not
    // recognised.
    for (const Errno& e : kErrnos)
        if (text == std::strerror(e.code)) return e.japanese;
    // Rules apply at depths 0 to 4; a value handed down from depth 4 gets only the look at the
    // system texts. This bounds the recursion for a text with colon after colon.
    if (depth > 4) return text;
    for (const Rule& rule : kRules) {
        std::vector<std::string> values;
        std::vector<bool> reword;
        if (!Match(text, rule.english, values, reword)) continue;
        // Must be spelled as in kRules, or the catch-all would count as an ordinary rule.
        bool changed = std::string_view(rule.english) != "{}: {r}";
        for (size_t i = 0; i < values.size(); ++i) {
            if (!reword[i]) continue;
            std::string worded = Reword(values[i], depth + 1);
            // A change deep down travels up: "x: y.mid: The MIDI file holds no track." splits at
            // the first colon into "x" and the rest, the same rule splits the rest one level
            // deeper, and the worded reason there makes both levels count.
            if (worded != values[i]) changed = true;
            values[i] = std::move(worded);
        }
        // The catch-all "path: reason" counts only when the reason was worded.
        if (changed) return Fill(rule.japanese, values);
    }
    return text;
}

}  // namespace

std::string JapaneseMessage(const std::string& text)
{
    std::string worded = Reword(text, 0);
    // Output 0's name, as the MIDI settings list it.
    const std::string synth = "Built-in synthesizer (";
    // Runs after the rewording because the name can arrive inside {} values, which Reword keeps as
    // they are. The Japanese name does not contain the English one, so searching on from the same
    // place still ends.
    for (size_t at = worded.find(synth); at != std::string::npos; at = worded.find(synth, at))
        worded.replace(at, synth.size(), "内蔵シンセサイザー (");
    return worded;
}

}  // namespace korvanel
