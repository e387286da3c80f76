// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli's command line as a script meets it: help, version, the "=" forms, "--",
// unknown options, "-" in and out, several files with mixed results. A table of command
// lines (run through the shell, in a folder of small songs) with their exit status and
// what must be on standard output and error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "tests/document/smf_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

const Bytes kGood = Header(0, 1, 96) + Track({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
const std::string kBadHeader = "ファイルヘッダマーク(MThd)が不正です.";
const std::string kCut = "予期しないところでファイルエンドに達しました.";

struct Case {
    std::string line;  // after "korvanel-cli " (CLI stands for it inside a pipe)
    int status;
    std::string outHas;       // standard output holds this ("" = not checked; "<none>" = empty)
    std::string err;          // standard error is exactly this ("*" = not checked)
    std::string errHas = "";  // ... or holds this
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        Put("good.mid", kGood);
        Put("-x.mid", kGood);
        Put("bad.mid", Text("RIFF...."));
        Put("cut.mid", Header(0, 1, 96) + TrackWithLength(12, {0x00, 0x90, 0x3C}));
    }
    void Put(const std::string& name, const Bytes& bytes)
    {
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(m_dir / name, bytes, error)) << error;
    }
    CommandResult Run(const std::string& line)
    {
        // The settings are the folder's own (korvanel.conf there, when a test writes one).
        // Under the leak checker, fontconfig's caches (kept to the end of the process) are
        // not ours.
        std::string command = "cd '" + m_dir.Path() + "' && export XDG_CONFIG_HOME='" + m_dir.Path() +
                              "' LSAN_OPTIONS=suppressions=" KORVANEL_SOURCE_DIR
                              "/tests/view/lsan-fontconfig.supp:print_suppressions=0 && CLI='" KORVANEL_CLI "' && ";
        command += line.find("$CLI") == std::string::npos ? "\"$CLI\" " + line : line;
        return RunCommand(command, m_dir.Path());
    }
    void Check(const Case& c)
    {
        SCOPED_TRACE(c.line);
        const CommandResult r = Run(c.line);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.outHas == "<none>") {
            EXPECT_EQ(r.out, "");
        } else if (!c.outHas.empty()) {
            EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
        }
        if (c.err != "*") {
            EXPECT_EQ(r.err, c.err);
        }
        if (!c.errHas.empty()) {
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        }
    }

    ScratchDir m_dir;
};

TEST_F(CommandLine, HelpVersionAndUsage)
{
    const Case cases[] = {
        {"--version", 0, "korvanel-cli (Korvanel) " KORVANEL_VERSION "\n", ""},
        {"--version", 0, "License GPL-3.0-or-later", ""},
        {"--help", 0, "Commands:\n", "", ""},
        {"help", 0, "Environment:\n  XDG_CONFIG_HOME", ""},
        {"", 2, "<none>", "*", "usage: korvanel-cli COMMAND"},
        {"check --help", 0, "usage: korvanel-cli check [--jobs N] FILE...\n", ""},
        {"check --help", 0, "Exit status:\n  0  every file loaded whole\n", ""},
        {"list -h good.mid", 0, "usage: korvanel-cli list", ""},
        {"help csv", 0, "midicsv", ""},
        {"play --help", 0, "KORVANEL_SOUNDFONT", ""},
        {"record --help", 0, "--seconds S", ""},
        {"record --help", 0, "--click", ""},
        {"record --help", 0, "--tempo T", ""},
        {"play --help", 0, "--tempo-scale P", ""},
        {"panic --help", 0, "usage: korvanel-cli panic [--out DEVICE]", ""},
        {"frobnicate", 2, "<none>", "*", "korvanel-cli: unknown command 'frobnicate'\n"},
        {"help frobnicate", 2, "<none>", "*", "korvanel-cli: unknown command 'frobnicate'\n"},
        {"--frobnicate", 2, "<none>", "*", "korvanel-cli: unknown option --frobnicate\n"},
        // The program's own options take a unique beginning, as a command's do.
        {"--vers", 0, "korvanel-cli (Korvanel) " KORVANEL_VERSION "\n", ""},
        {"--he", 0, "Commands:\n", ""},
        // A word too many says which, and why.
        {"help check extra", 2, "<none>", "*", "korvanel-cli: 'extra' is one word too many: help takes one COMMAND\n"},
        {"help play extra", 2, "<none>", "*", "korvanel-cli: 'extra' is one word too many: help takes one COMMAND\n"},
        {"--version extra", 2, "<none>", "*", "korvanel-cli: 'extra' is one word too many: --version stands alone\n"},
        {"play a.mid b.mid", 2, "<none>", "*",
         "korvanel-cli play: play takes one FILE, not 2\nusage: korvanel-cli play "},
        {"play", 2, "<none>", "*", "korvanel-cli play: play needs a FILE\n"},
        // Help that cannot be written is a write error, as any other output.
        {"--help >/dev/full", 2, "", "korvanel-cli: cannot write to standard output: No space left on device\n"},
        {"--version >/dev/full", 2, "", "korvanel-cli: cannot write to standard output: No space left on device\n"},
        {"help check >/dev/full", 2, "", "korvanel-cli: cannot write to standard output: No space left on device\n"},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(CommandLine, OptionsInEveryForm)
{
    const std::string usage = "usage: korvanel-cli ";
    const Case cases[] = {
        {"render good.mid - --format ops --zoom-x=2", 0, "metrics ", ""},
        {"render --format=ops --zoom-y 3 good.mid -", 0, "metrics ", ""},
        {"render good.mid - --form ops", 0, "metrics ", ""},  // a unique prefix
        {"render good.mid - --zoom 2 --format ops", 2, "<none>", "*",
         "korvanel-cli render: ambiguous option --zoom (--zoom-x, --zoom-y)\n" + usage + "render"},
        {"render good.mid - --format=ops --zoom-x=21", 2, "<none>", "*", "--zoom-x needs a whole number from 1 to 20"},
        {"render good.mid -", 2, "<none>", "*", "an OUT of - needs --format"},
        {"check --loop good.mid", 2, "<none>", "*", "korvanel-cli check: unknown option --loop\n" + usage + "check"},
        {"resave --loop=1 good.mid out.mid", 2, "<none>", "*", "korvanel-cli resave: unknown option --loop\n"},
        {"rhythm-song --loop", 2, "<none>", "*", "korvanel-cli rhythm-song: unknown option --loop\n"},
        {"record out.mid --loop", 2, "<none>", "*", "korvanel-cli record: unknown option --loop\n"},
        {"check -x.mid", 2, "<none>", "*", "korvanel-cli check: unknown option -x\n"},
        {"list --cp932=yes good.mid", 2, "<none>", "*", "korvanel-cli list: --cp932 takes no value\n"},
        {"list --cp932 --cp932 good.mid", 2, "<none>", "*", "--cp932 is given more than once"},
        {"record out.mid --seconds", 2, "<none>", "*", "korvanel-cli record: --seconds needs a value\n"},
        {"check --jobs x good.mid", 2, "<none>", "*", "--jobs needs a whole number from 0 to 1024, not 'x'"},
        {"check -- -x.mid", 0, "<none>", ""},
        {"check -- --help", 2, "<none>", "korvanel-cli: Cannot open \"--help\": No such file or directory.\n"},
        {"rhythm-song --tempo=70 --pattern 2", 0, "0 00703890\n", ""},
        {"play --soundfont=/nonexistent.sf2 good.mid", 2, "<none>",
         "korvanel-cli play: The SoundFont /nonexistent.sf2 (from --soundfont) does not exist.\n"},
        // The practice options are checked before anything plays.
        {"play good.mid --loop 2:1", 2, "<none>", "*",
         "korvanel-cli play: --loop 2:1 ends where it begins or before\n"},
        {"play good.mid --loop 1:1.005", 2, "<none>", "*", "--loop 1:1.005 is shorter than 0.01 seconds"},
        {"play good.mid --loop 1", 2, "<none>", "*", "--loop needs A:B, two numbers of seconds from 0 on"},
        {"play good.mid --loop-count 2", 2, "<none>", "*", "--loop-count needs --loop"},
        {"play good.mid --loop 0:1 --loop-count 0", 2, "<none>", "*", "--loop-count needs a whole number"},
        {"play good.mid --tempo-scale 49", 2, "<none>", "*", "--tempo-scale needs a whole percentage from 50 to 200"},
        {"play good.mid --tempo-scale 201", 2, "<none>", "*", "--tempo-scale needs a whole percentage from 50 to 200"},
        {"play good.mid --mute 0", 2, "<none>", "*", "--mute needs track numbers from 1 on"},
        {"play good.mid --solo 1,,2", 2, "<none>", "*", "--solo needs track numbers from 1 on"},
        {"panic extra", 2, "<none>", "*", "usage: korvanel-cli panic"},
    };
    for (const Case& c : cases) Check(c);
}

// A structural error reads "FILE: message" from every command that loads a file.
TEST_F(CommandLine, EveryCommandNamesTheFileOfAStructuralErrorAlike)
{
    const std::string bad = "bad.mid: " + kBadHeader + "\n";
    const Case cases[] = {
        {"check bad.mid", 1, "<none>", bad},
        {"list bad.mid", 1, "", bad},
        {"info bad.mid", 1, "", bad},
        {"csv bad.mid", 1, "", bad},
        {"log bad.mid", 1, "<none>", bad},
        {"render bad.mid out.ops", 1, "<none>", bad},
        {"resave bad.mid out.mid", 1, "<none>", bad + "korvanel-cli: out.mid was not written.\n"},
        {"play bad.mid", 1, "<none>", bad},
        {"cat bad.mid | \"$CLI\" play -", 1, "<none>", "(standard input): " + kBadHeader + "\n"},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(CommandLine, DashIsStandardInputAndOutput)
{
    const Case cases[] = {
        {"cat good.mid | \"$CLI\" check -", 0, "<none>", ""},
        {"cat bad.mid | \"$CLI\" check -", 1, "<none>", "(standard input): " + kBadHeader + "\n"},
        {"cat good.mid | \"$CLI\" list -", 0, "ファイル名=(standard input)\n", ""},
        {"cat good.mid | \"$CLI\" csv -", 0, "1, 96, Note_off_c, 0, 60, 0\n", ""},
        {"cat good.mid | \"$CLI\" info --json -", 0, "{\"schema\":1,\"file\":\"(standard input)\"", ""},
        {"cat good.mid | \"$CLI\" resave - - | \"$CLI\" csv -", 0, "1, 0, Note_on_c, 0, 60, 100\n", ""},
        {"\"$CLI\" resave good.mid - | cmp -s - good.mid", 0, "<none>", ""},
        {"cat cut.mid | \"$CLI\" resave - -", 1, "<none>",
         "(standard input): " + kCut + "\nkorvanel-cli: nothing was written.\n"},
        {"\"$CLI\" render good.mid - --format png | head -c 4 | od -An -c", 0, "211   P   N   G", ""},
        {"\"$CLI\" render good.mid - --format svg", 0, "<svg", ""},
        {"cat good.mid | \"$CLI\" log - && test -s SMF.log", 0, "<none>", ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(CommandLine, SeveralFilesWithMixedResults)
{
    const std::string missing = "korvanel-cli: Cannot open \"missing.mid\": No such file or directory.\n";
    const Case cases[] = {
        {"check good.mid good.mid", 0, "<none>", ""},
        {"check good.mid bad.mid good.mid", 1, "<none>", "bad.mid: " + kBadHeader + "\n"},
        {"check bad.mid missing.mid cut.mid", 2, "<none>",
         "bad.mid: " + kBadHeader + "\n" + missing + "cut.mid: " + kCut + "\n"},
        // In parallel, the messages still come in the order of the files.
        {"check --jobs 3 cut.mid good.mid bad.mid missing.mid good.mid cut.mid", 2, "<none>",
         "cut.mid: " + kCut + "\nbad.mid: " + kBadHeader + "\n" + missing + "cut.mid: " + kCut + "\n"},
        {"list good.mid -- -x.mid", 0, "==> good.mid <==\nファイル名=good.mid\n", ""},
        {"list good.mid -- -x.mid", 0, "\n\n==> -x.mid <==\nファイル名=-x.mid\n", ""},
        {"list -j2 good.mid missing.mid", 2, "==> good.mid <==\n", missing},
        {"csv good.mid cut.mid", 1, "\n==> cut.mid <==\n0, 0, Header, 0, 1, 96\n1, 0, Start_track\n",
         "cut.mid: " + kCut + "\n"},
        {"info good.mid bad.mid", 1, "loaded whole: yes\n\nfile: bad.mid\n", "bad.mid: " + kBadHeader + "\n"},
        {"info --json -j 2 good.mid cut.mid", 1,
         "\"loaded_whole\":true,\"error\":null}\n{\"schema\":1,\"file\":\"cut.mid\"", "*"},
    };
    for (const Case& c : cases) Check(c);
}

// Each thread keeps its buffer from file to file: no file's bytes or outcome reach the
// next. Files of different shapes and sizes (one past what a thread keeps), each cut one
// byte short of a whole file of the same kind right after it, give with --jobs 1, 2 and 3
// the messages and status of one run per file.
TEST_F(CommandLine, CheckGivesEachFileItsOwnOutcome)
{
    auto notes = [](int count) {
        Bytes body = {0x00, 0x90, 0x3C, 0x64};
        for (int i = 0; i < count; ++i) body.insert(body.end(), {0x10, uint8_t(i % 128), uint8_t(i % 2 ? 0 : 0x40)});
        return Track(body + kEndOfTrack);
    };
    const Bytes longSong = Header(1, 2, 96) + notes(3000) + notes(10);
    const Bytes hugeSong = Header(0, 1, 96) + notes(400000);
    Put("long.mid", longSong);
    Put("long-cut.mid", Cut(longSong, 1));
    Put("huge.mid", hugeSong);
    Put("huge-cut.mid", Cut(hugeSong, 1));
    Put("empty.mid", {});
    const std::string files =
        "long.mid long-cut.mid huge.mid long-cut.mid good.mid huge-cut.mid bad.mid empty.mid "
        "missing.mid long.mid cut.mid long.mid long-cut.mid good.mid";
    const std::string line = "for f in " + files +
                             "; do \"$CLI\" check $f; echo $? >&2; done 2>one; : >status; "
                             "for j in 1 2 3; do \"$CLI\" check -j$j " +
                             files +
                             " 2>out-$j; echo $? >>status; done; "
                             "grep -v '^[0-9]$' one >messages; cmp messages out-1 && cmp messages out-2 && "
                             "cmp messages out-3 && grep -c long-cut one && sort -u status";
    // Run alone, each file gives its own message (two of long-cut's three), and the
    // batches end with the worst status, 2.
    Check({line, 0, "3\n2\n", ""});
}

// Several files: what each prints stays whole however they run. Eight runs writing into
// one pipe (as xargs -P does) never mix inside a line; a name that would break the
// heading's line or reach the terminal is escaped as in messages; a full disk is named;
// standard input is read once at most; --jobs prints what one job at a time prints.
TEST_F(CommandLine, SeveralFilesKeepTheirOutputWhole)
{
    const std::string many =
        "mkdir -p many && for i in $(seq 120); do cp good.mid many/a-song-with-a-long-name-$i.mid; done && ";
    // Every line read back as JSON, and counted.
    const std::string jsonLines =
        " | python3 -c 'import json, sys\nprint(sum(1 for line in sys.stdin if json.loads(line)))'";
    const std::string full = "korvanel-cli: cannot write to standard output: No space left on device\n";
    Bytes notes = {0x00, 0x90, 0x3C, 0x64};
    for (int i = 0; i < 3000; ++i) notes.insert(notes.end(), {0x10, uint8_t(i % 128), uint8_t(i % 2 ? 0 : 0x40)});
    Put("long.mid", Header(0, 1, 96) + Track(notes + kEndOfTrack));  // a listing far longer than a write
    const std::string twice = "korvanel-cli check: standard input (\"-\") can be read only once\n";
    // The same bytes, messages and status with --jobs as with one job at a time.
    auto same = [](const std::string& command) {
        return "\"$CLI\" " + command + " -j1 '" KORVANEL_CORPUS_DIR "'/*.mid >a 2>ae; s=$?; \"$CLI\" " + command +
               " -j4 '" KORVANEL_CORPUS_DIR "'/*.mid >b 2>be; t=$?; cmp a b && cmp ae be && test $s = $t && test -s ae";
    };
    const Case cases[] = {
        {many + "{ for i in 1 2 3 4 5 6 7 8; do \"$CLI\" info --json -j$((i % 3 + 1)) many/*.mid & done; wait; }" +
             jsonLines,
         0, "960\n", ""},
        {many +
             "{ for i in 1 2 3 4 5 6 7 8; do \"$CLI\" csv -j$((i % 2 + 1)) many/*.mid & done; wait; }"
             " | awk '!/^(==> many\\/a-song-with-a-long-name-[0-9]+\\.mid <==|[0-9]+, [0-9]+, [A-Za-z_]+(, [0-9]+)*|)$/ { n++ }"
             " END { print n + 0, NR }'",
         0, "0 7680\n", ""},
        {"cp good.mid \"$(printf 'a\\033[2J\\nb.mid')\" && \"$CLI\" list good.mid a*b.mid", 0,
         "\n\n==> a\\033[2J\\nb.mid <==\nファイル名=a", ""},
        {"cp good.mid \"$(printf 'a\\033[2J\\nb.mid')\" && \"$CLI\" csv -j2 a*b.mid good.mid", 0,
         "==> a\\033[2J\\nb.mid <==\n0, 0, Header, 0, 1, 96\n", ""},
        {"list good.mid >/dev/full", 2, "", full},
        {"list long.mid >/dev/full", 2, "", full},
        {"csv long.mid >/dev/full", 2, "", full},
        {"list -j2 long.mid good.mid >/dev/full", 2, "", full},
        {"csv -j2 good.mid cut.mid >/dev/full", 2, "", "cut.mid: " + kCut + "\n" + full},
        {"info --json -j3 good.mid good.mid good.mid >/dev/full", 2, "", full},
        {"check - -", 2, "<none>", "*", twice},
        {"check -j4 - good.mid - - <good.mid", 2, "<none>", "*", twice},
        {"list -- good.mid - - <good.mid", 2, "<none>", "*", "korvanel-cli list: standard input"},
        {same("check"), 0, "<none>", ""},
        {same("info"), 0, "<none>", ""},
        {same("info --json"), 0, "<none>", ""},
        {same("list"), 0, "<none>", ""},
        {same("list --cp932"), 0, "<none>", ""},
        {same("csv"), 0, "<none>", ""},
    };
    for (const Case& c : cases) Check(c);
}

// A large file's bytes go while its tracks are read. From a file, each track's go as soon
// as its own read has passed them; when a track then does not end at its announced end,
// the file is read again. From standard input only bytes no step comes back to go. Both
// give the same song: a whole file, and one whose second track's last event takes in the
// third track (so the read goes on with the fourth as the third, then finds no fourth).
TEST_F(CommandLine, ALargeFileLoadsTheSameFromAFileAsFromStandardInput)
{
    auto notes = [](uint8_t channel) {
        Bytes body = {0x00, uint8_t(0x90 | channel), 0x3C, 0x40};
        for (int i = 0; i < 130000; ++i) body.insert(body.end(), {0x01, uint8_t(i % 128), uint8_t(i % 2 ? 0 : 0x40)});
        return body;
    };
    const Bytes third = Track(notes(2) + kEndOfTrack);
    const uint32_t count = uint32_t(kEndOfTrack.size() + third.size());
    const Bytes takesInTheThird =
        notes(1) +
        Bytes{
            0x00, 0xFF, 0x01, uint8_t(0x80 | count >> 14), uint8_t(0x80 | (count >> 7 & 0x7F)), uint8_t(count & 0x7F)} +
        kEndOfTrack;
    const Bytes first = Header(1, 4, 96) + Track(notes(0) + kEndOfTrack);
    const Bytes last = Track(notes(3) + kEndOfTrack);
    Put("whole.mid", first + Track(notes(1) + kEndOfTrack) + third + last);
    Put("taken-in.mid", first + Track(takesInTheThird) + third + last);
    ASSERT_GT(third.size() * 4, size_t(1) << 20) << "large enough to be read side by side";
    const std::string kBadMark = "トラックヘッダマーク(MTrk)が不正です.";
    // The listing but its first line (the file's name), from the file and from standard input.
    auto same = [](const std::string& name) {
        return "\"$CLI\" list " + name + " | tail -n +2 > a.txt && cat " + name +
               " | \"$CLI\" list - | tail -n +2 | cmp - a.txt";
    };
    const Case cases[] = {
        {"check whole.mid", 0, "<none>", ""},
        {"check taken-in.mid", 1, "<none>", "taken-in.mid: " + kBadMark + "\n"},
        {"info taken-in.mid", 1, "tracks: 3 (announced 4)\n", "*"},
        {same("whole.mid"), 0, "<none>", ""},
        {same("taken-in.mid"), 0, "<none>", "*"},
    };
    for (const Case& c : cases) Check(c);
}

// --soundfont, else KORVANEL_SOUNDFONT, else the setting; a missing one is named. Output 0
// fails on the SoundFont before any sound output is looked for.
TEST_F(CommandLine, TheSoundFontIsChosenInOrder)
{
    Put("korvanel.conf", Text("[Korvanel]\nSoundFont=/nonexistent/setting.sf2\n"));
    const Case cases[] = {
        {"play good.mid --out 0", 2, "<none>", "*", "SoundFont /nonexistent/setting.sf2 is missing."},
        {"KORVANEL_SOUNDFONT=/nonexistent/env.sf2 \"$CLI\" play good.mid --out 0", 2, "<none>", "*",
         "SoundFont /nonexistent/env.sf2 is missing."},
        {"KORVANEL_SOUNDFONT=/nonexistent/env.sf2 \"$CLI\" play good.mid --out 0 --soundfont=/nonexistent/flag.sf2", 2,
         "<none>", "korvanel-cli play: The SoundFont /nonexistent/flag.sf2 (from --soundfont) does not exist.\n"},
        {"rhythm --out 0 --seconds 1 --soundfont .", 2, "<none>",
         "korvanel-cli rhythm: The SoundFont . (from --soundfont) is not a file.\n"},
    };
    for (const Case& c : cases) Check(c);
    // A file that is no SoundFont is refused in our words alone: no GLib line from the
    // loaders FluidSynth tries.
    Put("junk.sf2", Text("RIFF\x10\x00\x00\x00sfbkLIST\x04\x00\x00\x00INFO"));
    Put("text.sf2", Text("not a SoundFont at all\n"));
    for (const char* line : {"play good.mid --out 0 --soundfont junk.sf2", "play good.mid --out 0 --soundfont text.sf2",
                             "rhythm --out 0 --seconds 1 --soundfont junk.sf2"}) {
        SCOPED_TRACE(line);
        const CommandResult r = Run(line);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("could not load the SoundFont"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("CRITICAL"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(CommandLine, TheWindowProgramPrintsHelpAndVersionWithoutADisplay)
{
    const std::string app = "env -u DISPLAY -u WAYLAND_DISPLAY '" KORVANEL_APP "' ";
    CommandResult r = RunCommand(app + "--version", m_dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("korvanel (Korvanel) " KORVANEL_VERSION "\n", 0), 0u) << r.out;
    r = RunCommand(app + "--help", m_dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("usage: korvanel [FILE]"), std::string::npos) << r.out;
    // Anything more than the one word is a path: with no display the window cannot start,
    // and says so.
    r = RunCommand(app + "--version extra", m_dir.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("korvanel: there is no graphical display"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korvanel::test
