// SPDX-License-Identifier: GPL-3.0-or-later
// korvanel-cli render as a user runs it: with no display at all, each output format,
// the exact .ops text of a small song, and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

class RenderCliTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_tmp / name; }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string error;
        ASSERT_TRUE(korvanel::WriteFileAtomic(Path(name), bytes, error)) << error;
    }
    std::string Get(const std::string& name)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!korvanel::ReadFileBytes(Path(name), bytes, error)) return {};
        return std::string(bytes.begin(), bytes.end());
    }
    // Runs korvanel-cli with DISPLAY unset; returns the exit status, standard error in err.
    int Render(const std::string& args, std::string* err = nullptr)
    {
        // Under the leak checker, fontconfig's caches (kept to the end of the process) are
        // not ours.
        const auto result = korvanel::test::RunCommand(
            "env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=suppressions=" KORVANEL_SOURCE_DIR
            "/tests/view/lsan-fontconfig.supp '" KORVANEL_CLI "' render " +
                args,
            m_tmp.Path());
        if (err) *err = result.err;
        return result.status;
    }

    korvanel::test::ScratchDir m_tmp;
};

// Format 1, division 480, one track: a note on 72, a controller one quarter later, end.
const std::vector<uint8_t> kSong = {
    'M', 'T', 'h', 'd', 0,    0,    0,  6,  0,    1,    0,    1, 0x01, 0xE0, 'M',  'T',  'r',  'k',
    0,   0,   0,   13,  0x00, 0x90, 72, 64, 0x83, 0x60, 0xB0, 7, 100,  0x00, 0xFF, 0x2F, 0x00,
};

TEST_F(RenderCliTest, OpsTextIsThePaintersPrimitivesInOrder)
{
    Put("song.mid", kSong);
    ASSERT_EQ(Render("'" + Path("song.mid") + "' '" + Path("out.ops") + "' --zoom-x 16"), 0);
    const std::string name = "ファイル名=" + Path("song.mid");
    // Cells of 8 x 16: line height 17; "ファイル名=" is five wide cells and one narrow.
    const int width = int(5 * 16 + (Path("song.mid").size() + 1) * 8);
    const std::string expected = "metrics 17 " + std::to_string(width) +
                                 "\n"
                                 "text 0 0 " +
                                 name +
                                 "\n"
                                 "text 0 17 サイズ=35\n"
                                 "text 0 34 フォーマット=1\n"
                                 "text 0 51 トラック数=1\n"
                                 "text 0 68 Division=480\n"
                                 "text 1 85 トラック#0 (長さ=13 ﾊﾞｲﾄ)\n"
                                 "line 1 127 5500 127\n"
                                 "line 1 145 5500 145\n"
                                 "ellipse 0 113 5 117\n"  // note 72: 12 above the middle (125)
                                 "rect 16 145 21 140\n"   // one quarter note later at zoom 16
                                 "rect 16 145 21 140\n"   // the end of track in the same quarter
                                 "extent " +
                                 std::to_string(int(width * 1.1)) + " " + std::to_string(int(130 * 1.1)) + "\n";
    EXPECT_EQ(Get("out.ops"), expected);
}

// --ruler: the ruler's strip (two rows of 17, and 2) along the top, the picture as ever
// below it, moved down by the strip's height.
TEST_F(RenderCliTest, RulerOptionDrawsTheStripAboveTheSamePicture)
{
    Put("song.mid", kSong);
    ASSERT_EQ(Render("'" + Path("song.mid") + "' '" + Path("plain.ops") + "' --zoom-x 16"), 0);
    ASSERT_EQ(Render("'" + Path("song.mid") + "' '" + Path("ruler.ops") + "' --zoom-x 16 --ruler"), 0);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            out.push_back(text.substr(at, end - at));
        return out;
    };
    const std::vector<std::string> plain = lines(Get("plain.ops")), ruler = lines(Get("ruler.ops"));
    ASSERT_GT(plain.size(), 3u);
    ASSERT_GT(ruler.size(), plain.size());
    EXPECT_EQ(ruler.front(), plain.front()) << "the same metrics";
    constexpr int kStrip = 36;
    const auto shifted = [](const std::string& op) {
        char kind[16] = {};
        int a = 0, b = 0, c = 0, d = 0, used = 0;
        if (std::sscanf(op.c_str(), "%15s %d %d%n", kind, &a, &b, &used) < 3) return op;
        if (std::string(kind) == "text")
            return "text " + std::to_string(a) + " " + std::to_string(b + kStrip) + op.substr(size_t(used));
        std::sscanf(op.c_str(), "%15s %d %d %d %d", kind, &a, &b, &c, &d);
        return std::string(kind) + " " + std::to_string(a) + " " + std::to_string(b + kStrip) + " " +
               std::to_string(c) + " " + std::to_string(d + kStrip);
    };
    // Every primitive of the picture, in order, moved down.
    for (size_t i = 1; i + 1 < plain.size(); ++i) EXPECT_EQ(ruler[i], shifted(plain[i])) << i;
    // Then the strip, as wide as the picture: its rows' lines, bar 1 and its number.
    const int width = std::stoi(plain.back().substr(std::string("extent ").size()));
    const size_t strip = plain.size() - 1;
    EXPECT_EQ(ruler[strip], "line 0 17 " + std::to_string(width) + " 17");
    EXPECT_EQ(ruler[strip + 1], "line 0 35 " + std::to_string(width) + " 35");
    EXPECT_EQ(ruler[strip + 2], "line 0 0 0 17");
    EXPECT_EQ(ruler[strip + 3], "text 2 0 1");
    EXPECT_NE(std::find(ruler.begin(), ruler.end(), "text 2 18 0:00"), ruler.end()) << "the seconds' row";
    // The extent grows by the strip: (130 + 36) x 1.1.
    EXPECT_EQ(ruler.back(), "extent " + std::to_string(width) + " " + std::to_string(int(166 * 1.1)));
}

// The picture names the file by the full path the window gives it, however it was typed.
TEST_F(RenderCliTest, TheFileIsNamedByTheWindowsFullPath)
{
    Put("song.mid", kSong);
    std::filesystem::create_directory(Path("dir"));
    for (const std::string typed : {"song.mid", "./song.mid", "dir/../song.mid", "dir/.//../song.mid"}) {
        SCOPED_TRACE(typed);
        const auto result = korvanel::test::RunCommand(
            "cd '" + m_tmp.Path() + "' && env -u DISPLAY '" KORVANEL_CLI "' render " + typed + " out.ops",
            m_tmp.Path());
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string ops = Get("out.ops");
        EXPECT_NE(ops.find("\ntext 0 0 ファイル名=" + Path("song.mid") + "\n"), std::string::npos) << ops;
    }
}

TEST_F(RenderCliTest, PicturesAreWrittenWithoutADisplay)
{
    Put("song.mid", kSong);
    struct Case {
        const char* name;
        std::string magic;
    };
    const Case cases[] = {{"out.png", "\x89PNG"}, {"OUT.PDF", "%PDF"}, {"out.svg", "<?xml"}};
    for (const Case& c : cases) {
        std::string err;
        ASSERT_EQ(Render("'" + Path("song.mid") + "' '" + Path(c.name) + "' --zoom-y 2", &err), 0) << err;
        EXPECT_EQ(Get(c.name).substr(0, c.magic.size()), c.magic) << c.name;
    }
    // The PNG is the drawing's extent.
    const std::string png = Get("out.png");
    ASSERT_GE(png.size(), 24u);
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    EXPECT_GT(be32(16), 100u);
    // Below the five header lines and the track header, the lane's middle at zoom 2 (80) + 5.
    EXPECT_GT(be32(20), 85u);
    EXPECT_LT(be32(20), 400u);
}

TEST_F(RenderCliTest, ErrorsSayWhatIsWrong)
{
    Put("song.mid", kSong);
    std::string err;
    EXPECT_EQ(Render("'" + Path("song.mid") + "' '" + Path("out.bmp") + "'", &err), 2);
    EXPECT_NE(err.find(".ops, .png, .svg or .pdf"), std::string::npos) << err;
    EXPECT_EQ(Render("'" + Path("song.mid") + "' '" + Path("out.png") + "' --zoom-x 21", &err), 2);
    EXPECT_NE(err.find("1 to 20"), std::string::npos) << err;
    EXPECT_EQ(Render("'" + Path("missing.mid") + "' '" + Path("out.png") + "'", &err), 2);
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));

    std::vector<uint8_t> bad = kSong;
    bad[0] = 'X';
    Put("bad.mid", bad);
    EXPECT_EQ(Render("'" + Path("bad.mid") + "' '" + Path("bad.ops") + "'", &err), 1);
    EXPECT_NE(err.find("ファイルヘッダマーク(MThd)が不正です."), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(Path("bad.ops"))) << "nothing of the file to draw";

    std::vector<uint8_t> shortSong = kSong;
    shortSong[11] = 2;  // announces a second track that is not there
    Put("short.mid", shortSong);
    EXPECT_EQ(Render("'" + Path("short.mid") + "' '" + Path("short.ops") + "'", &err), 1);
    EXPECT_NE(Get("short.ops").find("ヘッダと実際のトラック数が異なります=2/1"), std::string::npos);
}

TEST(RenderCliBinary, DoesNotLinkTheToolkit)
{
    const std::string command = "ldd '" + std::string(KORVANEL_CLI) + "' | grep -q -e wx_gtk -e libgtk";
    EXPECT_NE(std::system(command.c_str()), 0) << "korvanel-cli must run without a display";
}

TEST(RenderCliBinary, CommandsThatOnlyReadAndWriteFilesLoadNoMidiAudioOrDrawingLibrary)
{
    const std::string libraries = "-e rtmidi -e fluidsynth -e jack -e asound -e pulse -e SDL -e cairo -e wx_ -e quilmo";
    const std::string linked = "ldd '" + std::string(KORVANEL_CLI) + "' | grep -q " + libraries;
    EXPECT_NE(std::system(linked.c_str()), 0) << "linked at load time";
    // The modules of the other commands are opened only when one of them runs.
    const std::string loaded = "LD_DEBUG=libs '" + std::string(KORVANEL_CLI) +
                               "' check /nonexistent 2>&1 | grep 'calling init' | grep -q " + libraries +
                               " -e korvanel-cli-";
    EXPECT_NE(std::system(loaded.c_str()), 0) << "opened by check";
}

}  // namespace
