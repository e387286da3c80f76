// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Japanese wording of the lower layers' English messages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/messages_ja.h"
#include "tests/support/temp_dir.h"

namespace {

using korvanel::JapaneseMessage;

// Runs JapaneseMessage on English messages from the lower layers and checks the Japanese text it
// returns. The first test passes in literal messages from a table and compares the whole result,
// so a changed word on either side shows up. The second lets the real file functions fail and
// passes on whatever they report, which catches their wording drifting away from what the
// translation recognizes. Both depend on an unrecognized message coming back as it was.
TEST(JapaneseMessage, EachLayersWordingHasItsJapanese)
{
    // strerror may reuse its buffer at the next call, so its text is copied into a string at once.
    // The calls inside the table are wrapped in std::string for the same reason.
    const std::string noSuchFile = std::strerror(ENOENT);
    // Many rows join an opening to a reason, and both parts must be translated. With ENOENT in the
    // C locale the first row reads: Cannot open "/a/b c.mid": No such file or directory. The path
    // comes through untouched, space included, while the opening and the system's reason each
    // become Japanese. Taking the reasons from strerror ties the rows to the texts of the system
    // the test runs on.
    const struct {
        // Doubles as the label printed when the row fails.
        std::string english;
        // The complete expected text, punctuation included, since the comparison is for equality
        // and not for a part.
        std::string japanese;
    } cases[] = {
        {"Cannot open \"/a/b c.mid\": " + noSuchFile + ".",
         "\"/a/b c.mid\" を開けません: ファイルまたはフォルダがありません。"},
        {"Cannot read \"/a\": it is a folder, not a file.", "\"/a\" を読めません: ファイルではなくフォルダです。"},
        {"Could not save \"/x.mid\": " + std::string(std::strerror(ENOSPC)) + ". The previous file is unchanged.",
         "\"/x.mid\" に保存できませんでした: ディスクに空きがありません。元のファイルは変わっていません。"},
        {"Could not save \"/x.mid\": cannot create a file in the folder \"/\" (" + std::string(std::strerror(EACCES)) +
             ").",
         "\"/x.mid\" に保存できませんでした: フォルダ \"/\" にファイルを作れません (アクセスが許可されていません)。"},
        {"Could not save \"/n/x.mid\": the folder \"/n\" does not exist (" + noSuchFile + ").",
         "\"/n/x.mid\" に保存できませんでした: フォルダ \"/n\" がありません (ファイルまたはフォルダがありません)。"},
        {"Could not save \"/x.mid\": " + std::string(std::strerror(ENOSPC)) +
             " (the disk is full). The previous file is unchanged.",
         "\"/x.mid\" に保存できませんでした: ディスクに空きがありません (ディスクがいっぱいです)。元のファイルは変わっていません。"},
        {"Could not save \"/x.mid\": " + std::string(std::strerror(EFBIG)) +
             " (the file size limit of this process, ulimit -f, was reached).",
         "\"/x.mid\" に保存できませんでした: ファイルが大きすぎます (このプロセスのファイルサイズの上限 ulimit -f "
         "に達しました)。"},
        {"Could not save \"SMF.log\": refusing to write through a symbolic link owned by another user in a shared "
         "folder (\"/tmp/SMF.log\"). Nothing was written.",
         "\"SMF.log\" に保存しませんでした: 共有フォルダにある、ほかのユーザのシンボリックリンク (\"/tmp/SMF.log\") "
         "の先には書き込みません。何も書き込んでいません。"},
        {"Cannot read \"/p\\n.mid\": it is a named pipe (FIFO), not a regular file.",
         "\"/p\\n.mid\" を読めません: 通常のファイルではなく名前付きパイプ (FIFO) です。"},
        {"Cannot read \"/dev/zero\": it is a device, not a regular file.",
         "\"/dev/zero\" を読めません: 通常のファイルではなくデバイスです。"},
        {"Cannot read \"/s\": it is a socket, not a regular file.",
         "\"/s\" を読めません: 通常のファイルではなくソケットです。"},
        {"Cannot read standard input: it holds more than the 256 MiB that are read from a stream.",
         "standard input を読めません: ストリームから読むのは 256 MiB までです。"},
        {"song.mid: The MIDI file holds no track.", "song.mid: MIDIファイルにトラックがありません。"},
        {"/tmp/s.mid: The MIDI file's time division is 0, so its timing is unknown.",
         "/tmp/s.mid: MIDIファイルの分解能 (4分音符あたりのティック数) が 0 なので、演奏のタイミングが決まりません。"},
        {"MIDI output 2 (Synth: port 1) cannot be opened: The MIDI device is already in use.",
         "MIDI出力 2 (Synth: port 1) を開けません: MIDIデバイスは既に使用中です。"},
        {"The MIDI input \"Keys\" has gone away.", "MIDI入力 \"Keys\" が見つかりません。"},
        {"The Korvanel window already open does not answer, so this start opens a window of its own.",
         "既に開いている Korvanel のウィンドウが応答しないので、新しいウィンドウで開きます。"},
        {"MIDI output 0 (Built-in synthesizer (TimGM6mb)) cannot be opened: The MIDI device reported an error.",
         "MIDI出力 0 (内蔵シンセサイザー (TimGM6mb)) を開けません: MIDIデバイスがエラーを報告しました。"},
        {"Unknown MIDI error 77.", "不明な MIDI エラー 77 です。"},
        {"The built-in synthesizer found no audio output: no sound server answered (tried pulseaudio, jack). Start "
         "PipeWire, PulseAudio or JACK, or choose a MIDI output port in the MIDI settings.",
         "内蔵シンセサイザーの音声出力がありません: 応答するサウンドサーバがありません (試したもの: pulseaudio, "
         "jack)。PulseAudio (PipeWire では pipewire-pulse) か JACK を起動するか、MIDI設定で MIDI "
         "出力ポートを選んでください。"},
        // The JACK client's and the stored device's texts, after the window's prefix.
        {"演奏できません: The MIDI output \"hmon:in\" chosen in the MIDI settings is not there (unplugged, or its "
         "program has ended). Start it again or choose another output in the MIDI settings.",
         "演奏できません: MIDI設定で選んだMIDI出力 \"hmon:in\" がありません (取り外されたか、そのプログラムが終了して"
         "います)。もう一度起動するか、MIDI設定で別の出力を選んでください。"},
        {"演奏を止めました: The JACK server has stopped.", "演奏を止めました: JACK サーバが止まりました。"},
        {"MIDI output 1 (a:b) cannot be opened: No JACK server is running.",
         "MIDI出力 1 (a:b) を開けません: JACK サーバが動いていません。"},
        {"The MIDI output \"a:b\" cannot be opened: It has gone away.",
         "MIDI出力 \"a:b\" を開けません: 見つかりません。"},
        {"The MIDI input \"a:b\" cannot be opened: JACK refused to connect it to Korvanel:in.",
         "MIDI入力 \"a:b\" を開けません: JACK がそのポートを Korvanel:in に接続しませんでした。"},
        {"MIDI output 1 (a:b) cannot be opened: KORVANEL_MIDI_API=jack, but no JACK server is running.",
         "MIDI出力 1 (a:b) を開けません: KORVANEL_MIDI_API=jack が指定されていますが、JACK サーバが動いていません。"},
        {"The built-in synthesizer's SoundFont /x.sf2 is missing.",
         "内蔵シンセサイザーの SoundFont /x.sf2 がありません。"},
        // Japanese already, or unknown: unchanged.
        {"ファイルヘッダマーク(MThd)が不正です.", "ファイルヘッダマーク(MThd)が不正です."},
        {"something: unheard of", "something: unheard of"},
    };
    // EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run reports all the
    // rows that differ.
    for (const auto& c : cases) EXPECT_EQ(JapaneseMessage(c.english), c.japanese) << c.english;
}

// The file layer's own failures, made for real, all come out in Japanese.
TEST(JapaneseMessage, TheFileLayersRealFailuresAreWorded)
{
    // Nothing is put into this folder, so both the file and the subfolder named below are missing.
    const korvanel::test::ScratchDir dir;
    // Both reads need somewhere to put their bytes, but the contents are not looked at.
    std::vector<uint8_t> bytes;
    // One string per failure, so that a later call cannot overwrite an earlier message before the
    // loop examines it.
    std::string read, folder, save;
    EXPECT_FALSE(korvanel::ReadFileBytes(dir / "missing.mid", bytes, read));
    // The folder itself is given as the file to read, which takes a different failure from the
    // missing name above.
    EXPECT_FALSE(korvanel::ReadFileBytes(dir.Path(), bytes, folder));
    // The content does not matter, because the write has to fail whatever it is given.
    const std::vector<uint8_t> two = {1, 2};
    // The parent folder does not exist, and the test counts on the writer reporting that instead
    // of creating it.
    EXPECT_FALSE(korvanel::WriteFileAtomic(dir / "no folder/x.mid", two, save));
    for (const std::string& english : {read, folder, save}) {
        const std::string japanese = JapaneseMessage(english);
        // An unknown message is returned unchanged, as the table's last row shows, so a difference
        // means that at least part of this one was recognized.
        EXPECT_NE(japanese, english);
        // A difference alone would also pass a half-translated text. Looking for the English
        // openings of the read and save messages catches one whose reason was translated but whose
        // beginning was not.
        EXPECT_EQ(japanese.find("Cannot"), std::string::npos) << japanese;
        EXPECT_EQ(japanese.find("Could not"), std::string::npos) << japanese;
    }
}

}  // namespace
