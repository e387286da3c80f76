// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli csv beside midicsv, byte for byte, on every reference file midicsv reads
// without error and on files made to hit its rarer rules; and korvanel-cli info on a
// song whose summary is known.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "summary/smf_csv.h"
#include "summary/song_info.h"
#include "tests/document/smf_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

bool HaveMidicsv()
{
    return std::system("command -v midicsv >/dev/null 2>&1") == 0;
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    if (DIR* d = ::opendir(KORVANEL_CORPUS_DIR)) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") files.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ExpectSameAsMidicsv(const std::string& path, const std::string& folder, int* compared)
{
    const CommandResult peer = RunCommand("midicsv '" + path + "'", folder);
    if (peer.status != 0 || !peer.err.empty()) return;  // midicsv refuses it: nothing to compare
    const CommandResult ours = RunCommand("'" KORVANEL_CLI "' csv '" + path + "'", folder);
    EXPECT_TRUE(ours.out == peer.out)
        << path << ": the first difference is at byte "
        << std::mismatch(ours.out.begin(), ours.out.end(), peer.out.begin(), peer.out.end()).first - ours.out.begin();
    EXPECT_LE(ours.status, 1) << path << ": " << ours.err;
    ++*compared;
}

TEST(CsvCli, EveryReferenceFileIsWhatMidicsvWrites)
{
    if (!HaveMidicsv()) GTEST_SKIP() << "midicsv is not installed (tools/bootstrap installs it)";
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no reference files at " KORVANEL_CORPUS_DIR;
    const ScratchDir dir;
    int compared = 0;
    for (const std::string& name : files) ExpectSameAsMidicsv(KORVANEL_CORPUS_DIR "/" + name, dir.Path(), &compared);
    EXPECT_GT(compared, 60);
}

// The rules midicsv follows that ordinary files do not show.
TEST(CsvCli, RareRulesAreMidicsvs)
{
    if (!HaveMidicsv()) GTEST_SKIP() << "midicsv is not installed (tools/bootstrap installs it)";
    const Bytes text = {'A', '"', '\\', 0x7F, 0x80, 0x9F, 0xA0, 0xA5, 0xFF, 0x09, ','};
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"escapes", Header(1, 1, 96) + Track(Bytes{0x00, 0xFF, 0x01, uint8_t(text.size())} + text + kEndOfTrack)},
        {"metas",
         Header(1, 1, 96) +
             Track({0x00, 0xFF, 0x08, 0x03, 'a',  'b',  'c',  0x00, 0xFF, 0x00, 0x02, 0x01, 0x02, 0x00, 0xFF, 0x20,
                    0x01, 0x05, 0x00, 0xFF, 0x21, 0x01, 0x02, 0x00, 0xFF, 0x59, 0x02, 0xFD, 0x01, 0x00, 0xFF, 0x7F,
                    0x03, 0x01, 0x02, 0x03, 0x00, 0xFF, 0x60, 0x02, 0x09, 0x08, 0x00, 0xFF, 0x54, 0x05, 0x01, 0x02,
                    0x03, 0x04, 0x05, 0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00})},
        {"channel", Header(0, 1, 96) + Track({0x00, 0xE0, 0x01, 0x40, 0x00, 0xC3, 0x05, 0x00, 0xD2, 0x40, 0x00,
                                              0xA1, 0x3C, 0x22, 0x00, 0xB0, 0x07, 0x64, 0x00, 0xF7, 0x02, 0x01,
                                              0x02, 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0xFF, 0x2F, 0x00})},
        // F4 stands alone and keeps the running status; a data byte with none in effect.
        {"unknown", Header(0, 1, 96) + Track({0x00, 0xF1, 0x7F, 0x00, 0x90, 0x3C, 0x40, 0x00, 0xF4, 0x00, 0x3E, 0x40,
                                              0x10, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
        // A tempo and a sequence number shorter than they should be take what follows.
        {"short-metas", Header(0, 1, 96) + Track({0x00, 0xFF, 0x51, 0x02, 0x01, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00,
                                                  0xFF, 0x2F, 0x00})},
        // An SMPTE division, more tracks than announced, events after the end of track,
        // long delta times.
        {"header",
         Header(1, 1, 0xE728) +
             Track({0x8F, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3E, 0x40}) +
             Track(kEndOfTrack)},
    };
    const ScratchDir dir;
    int compared = 0;
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(dir / (std::string(c.name) + ".mid"), c.file, error)) << error;
        ExpectSameAsMidicsv(dir / (std::string(c.name) + ".mid"), dir.Path(), &compared);
    }
    EXPECT_EQ(compared, int(std::size(cases))) << "midicsv refused a case";
}

TEST(CsvCli, ACutFileGivesWhatWasReadAndTheLoadsMessage)
{
    const ScratchDir dir;
    std::string error;
    ASSERT_TRUE(
        WriteFileAtomic(dir / "cut.mid", Header(0, 1, 96) + TrackWithLength(8, {0x00, 0x90, 0x3C, 0x40, 0x10}), error));
    const CommandResult r = RunCommand("cd '" + dir.Path() + "' && '" KORVANEL_CLI "' csv cut.mid", dir.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cut.mid: 予期しないところでファイルエンドに達しました.\n");
    const std::string read = "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n1, 0, Note_on_c, 0, 60, 64\n";
    EXPECT_EQ(r.out.substr(0, read.size()), read);
}

TEST(InfoCli, SummaryOfAKnownSong)
{
    const ScratchDir dir;
    // Division 96; tempo 120 bpm, then 60 bpm at tick 192; the last event at 384:
    // 1 s + 2 s. Track names: ASCII, then "ピアノ" in CP932.
    const Bytes conductor = {0x00, 0xFF, 0x03, 0x04, 'S',  'o',  'n',  'g',  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                             0x20, 0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0xFD,
                             0x00, 0x81, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes piano = {0x00, 0xFF, 0x03, 0x06, 0x83, 0x73, 0x83, 0x41, 0x83, 0x6D, 0x00, 0x90,
                         0x3C, 0x40, 0x83, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "song.mid", Header(1, 2, 96) + Track(conductor) + Track(piano), error));
    CommandResult r = RunCommand("cd '" + dir.Path() + "' && '" KORVANEL_CLI "' info song.mid", dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "file: song.mid\n"
              "format: 1\n"
              "tracks: 2 (announced 2)\n"
              "division: 96\n"
              "duration: 3.000 s, 384 ticks\n"
              "tempo: 120.000 bpm, 2 tempo events\n"
              "time signature: 3/4\n"
              "key signature: E♭ major\n"
              "track 1: Song\n"
              "track 2: ピアノ\n"
              "events: 10, note_off 1, note_on 1, meta 8\n"
              "loaded whole: yes\n");
    r = RunCommand("cd '" + dir.Path() + "' && '" KORVANEL_CLI "' info --json song.mid", dir.Path());
    EXPECT_EQ(r.out,
              "{\"schema\":1,\"file\":\"song.mid\",\"format\":1,\"tracks_announced\":2,\"tracks\":2,\"division\":96,"
              "\"duration_ticks\":384,\"duration_seconds\":3.000,\"first_tempo_bpm\":120.000,\"tempo_given\":true,"
              "\"tempo_events\":2,\"time_signature\":\"3/4\",\"key_signature\":\"E♭ major\","
              "\"track_names\":[\"Song\",\"ピアノ\"],\"events\":{\"total\":10,\"note_off\":1,\"note_on\":1,"
              "\"poly_pressure\":0,\"control_change\":0,\"program_change\":0,\"channel_pressure\":0,"
              "\"pitch_bend\":0,\"system_exclusive\":0,\"meta\":8,\"other_system\":0},\"loaded_whole\":true,"
              "\"error\":null}\n");
}

// Found by fuzzing: a cut file whose track announced 4 GB made a buffer of 4 GB for the
// zeros it reads on; the zeros are bounded, and a track whose zeros run out inside an
// event is closed. One of 40 bytes ends as midicsv's count of its bytes ends it, inside
// an event whose record is left at its start.
TEST(CsvText, CutFileReadsOnAsBoundedZeros)
{
    const struct {
        uint32_t announced;
        const char* tail;
    } cases[] = {
        {40u, "1, 0, Control_c, 0, 0, 0\n1, 0, 0, 0, End_of_file\n"},
        {0xFFFFFFFFu, "1, 0, End_track\n0, 0, End_of_file\n"},
    };
    for (const auto& c : cases) {
        // Running status B0: the zeros read as controller 0 records until they run out.
        const Bytes file = Header(0, 1, 96) + TrackWithLength(c.announced, {0x00, 0xB0, 0x07, 0x64, 0x00});
        std::string text;
        const korvanel::CsvOutcome outcome = korvanel::WriteSmfCsv(file, [&](std::string_view piece) {
            text.append(piece);
            return true;
        });
        EXPECT_EQ(outcome.code, korvanel::kLoadUnexpectedEnd);
        EXPECT_LT(text.size(), 1u << 20) << c.announced;
        const std::string tail = c.tail;
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.announced;
    }
}

// Times and field values are written at every count of digits, across each power of
// ten up to 10^12 (the writer makes them in blocks of eight digits).
TEST(CsvText, NumbersOfEveryLength)
{
    const auto varLen = [](uint32_t v) {
        Bytes out = {uint8_t(v & 0x7F)};
        while (v >>= 7) out.insert(out.begin(), uint8_t(0x80 | (v & 0x7F)));
        return out;
    };
    std::vector<uint64_t> targets = {0, 1};
    for (uint64_t power = 10; power <= 1000000000000ull; power *= 10) {
        targets.push_back(power - 1);
        targets.push_back(power);
        targets.push_back(power + power / 2 + 7);
    }
    Bytes body;
    std::string expected = "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n";
    uint64_t time = 0;
    for (const uint64_t target : targets) {
        while (time < target) {
            const uint32_t delta = uint32_t(std::min<uint64_t>(target - time, 0xFFFFFFFFu));
            time += delta;
            body = body + varLen(delta) + Bytes{0x90, 0x3C, 0x40};
            expected += "1, " + std::to_string(time) + ", Note_on_c, 0, 60, 64\n";
        }
        // A tempo of this time's low 24 bits: fields of up to eight digits.
        const uint32_t tempo = uint32_t(target & 0xFFFFFF);
        body = body + Bytes{0x00, 0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)};
        expected += "1, " + std::to_string(time) + ", Tempo, " + std::to_string(tempo) + "\n";
    }
    expected += "1, " + std::to_string(time) + ", End_track\n0, 0, End_of_file\n";
    std::string text;
    const korvanel::CsvOutcome outcome =
        korvanel::WriteSmfCsv(Header(0, 1, 96) + Track(body + kEndOfTrack), [&](std::string_view piece) {
            text.append(piece);
            return true;
        });
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(text, expected);
}

// A division of 0 gives no time: the duration in seconds is unknown, and neither form
// writes a number for it.
TEST(InfoText, AnUnknownDurationIsNoNumber)
{
    CSong song;
    song.m_wFormat = 0;
    song.m_wTrackCount = 1;
    song.m_wDivision = 0;
    auto track = std::make_unique<CMIDITrack>();
    track->m_arrEvents.push_back(Event(96, 0x90, 0x3C, {0x40}));
    song.m_arrTracks.push_back(std::move(track));
    const SongInfo info = SummarizeSong(song, {0, true});
    const std::string text = SongInfoText(info, "a.mid");
    EXPECT_NE(text.find("\nduration: unknown, 96 ticks\n"), std::string::npos) << text;
    const std::string json = SongInfoJson(info, "a.mid");
    EXPECT_NE(json.find("\"duration_ticks\":96,\"duration_seconds\":null,"), std::string::npos) << json;
}

// Found by fuzzing: a track name holding a newline (or an escape sequence) broke the
// text form's lines and reached the terminal as it was.
TEST(InfoText, NamesAreShownEscaped)
{
    CSong song;
    song.m_wFormat = 1;
    song.m_wTrackCount = 1;
    song.m_wDivision = 96;
    auto track = std::make_unique<CMIDITrack>();
    CMIDIEvent name;
    name.m_bStatus = 0xFF;
    name.m_bData1 = 0x03;
    const std::string text = "a\nb\x1b[1m";
    name.m_arrData.assign(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    track->m_arrEvents.push_back(name);
    CMIDIEvent tempo;
    tempo.m_bStatus = 0xFF;
    tempo.m_bData1 = 0x51;
    const uint8_t quarter[] = {0x07, 0xA1, 0x20};
    tempo.m_arrData.assign(quarter, sizeof quarter);
    track->m_arrEvents.push_back(tempo);
    song.m_arrTracks.push_back(std::move(track));
    song.m_arrTracks.push_back(std::make_unique<CMIDITrack>());  // a track with no name
    song.m_wTrackCount = 2;
    const std::string info = korvanel::SongInfoText(korvanel::SummarizeSong(song, {0, true}), "x\ny.mid");
    EXPECT_NE(info.find("file: x\\ny.mid\n"), std::string::npos) << info;
    EXPECT_NE(info.find("track 1: a\\nb\\033[1m\n"), std::string::npos) << info;
    EXPECT_NE(info.find(", 1 tempo event\n"), std::string::npos) << info;
    // Every line stays "name: value" for scripts, an unnamed track's value empty.
    EXPECT_NE(info.find("\ntrack 2: \n"), std::string::npos) << info;
}

}  // namespace
}  // namespace korvanel::test
