// SPDX-License-Identifier: GPL-3.0-or-later
// The window program ended by a signal during a take (a shutdown, Ctrl-C or a closed
// terminal): the program, a child process under Xvfb, records a phrase from a JACK test
// client; TERM, INT, HUP or QUIT stops the take, saves it without a question as a new
// recorded-YYYYMMDD-HHMMSS.mid beside recorded.mid (in the data folder when that folder
// has gone) and ends the program; the next start says where it went, once. A take to
// the click keeps its bars in that file.
//
// Real clock: only the order and completeness of the take are checked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"
#include "tests/record/recorded_phrase.h"
#include "tests/support/child_process.h"
#include "tests/support/jack_peer.h"
#include "tests/support/midi_devices.h"
#include "tests/support/run_command.h"
#include "tests/support/song_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Child;
using korvanel::test::Note;
using korvanel::test::RunCommand;

const std::string kProgram = KORVANEL_PATH;
const std::string kUntitled = "無題 - Korvanel";

// About three seconds of notes, a controller and a release by velocity 0.
const std::vector<Note> kPhrase = {
    {0, {0x90, 0x3C, 0x64}, {0x90, 0x3C, 0x64}},    {600, {0x90, 0x3C, 0x00}, {0x80, 0x3C, 0x00}},
    {900, {0x90, 0x40, 0x50}, {0x90, 0x40, 0x50}},  {1500, {0x80, 0x40, 0x40}, {0x80, 0x40, 0x40}},
    {2000, {0xB0, 0x40, 0x7F}, {0xB0, 0x40, 0x7F}}, {2400, {0x90, 0x43, 0x60}, {0x90, 0x43, 0x60}},
    {2900, {0x80, 0x43, 0x00}, {0x80, 0x43, 0x00}}, {3000, {0xB0, 0x40, 0x00}, {0xB0, 0x40, 0x00}},
};

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

// Whether a shown top-level window of that exact title appears within the timeout.
bool WindowShows(const std::string& title, const std::string& folder, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        const auto found = RunCommand("xdotool search --onlyvisible --name '^" + title + "$'", folder);
        if (found.status == 0 && !found.out.empty()) return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// Keys typed into the shown window of that title, as a user at the keyboard types them.
// Waits for the window first: a title the program sets on its UI thread (録音中 once the
// take runs) may come a while after the effect a test last waited on.
bool TypeInto(const std::string& title, const std::string& keys, const std::string& folder)
{
    if (!WindowShows(title, folder, 30s)) return false;
    return RunCommand("xdotool search --onlyvisible --name '^" + title + "$' windowfocus --sync key " + keys, folder)
               .status == 0;
}

// Whether the program has taken the whole of kPhrase: its title shows each message it
// has recorded, the last one (b0 40 0) once the phrase is in the take.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    korvanel::ReadFileBytes(path, bytes, error);
    return bytes;
}

// The recording of kPhrase: the fixed events, every message as stored, in order, the end.
void ExpectTakeOfPhrase(const std::string& path, const std::string& context)
{
    CSong song;
    ASSERT_EQ(korvanel::ReadSong(FileBytes(path), song).code, korvanel::kLoadHeaderOk) << path;
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    const auto& events = song.m_arrTracks[0]->m_arrEvents;
    std::string taken;  // which message is missing, when one is
    for (const CMIDIEvent& e : events) {
        for (const uint8_t b : korvanel::test::EventBytes(e)) taken += " " + std::to_string(b);
        taken += " @" + std::to_string(e.m_lDelta) + ";";
    }
    ASSERT_EQ(events.size(), 3 + kPhrase.size() + 1) << context << "the take:" << taken;
    for (size_t i = 0; i < kPhrase.size(); ++i)
        EXPECT_EQ(korvanel::test::EventBytes(events[3 + i]), kPhrase[i].stored) << "message " << i;
    EXPECT_EQ(korvanel::test::EventBytes(events.back()), (std::vector<uint8_t>{0xFF, 0x2F}));
}

// The file named in the program's words `... saved as "PATH".`; empty when none is.
std::string SavedAs(const std::string& err)
{
    const std::string before = "is saved as \"";
    const size_t start = err.find(before);
    if (start == std::string::npos) return {};
    const size_t end = err.find("\".", start + before.size());
    return end == std::string::npos ? std::string() : err.substr(start + before.size(), end - start - before.size());
}

// "recorded-YYYYMMDD-HHMMSS.mid"
bool IsStampedTakeName(const std::string& name)
{
    const std::string pattern = "recorded-00000000-000000.mid";
    if (name.size() != pattern.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (pattern[i] == '0' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != pattern[i])
            return false;
    return true;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordSignal : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display";
        ASSERT_TRUE(peer.Ok()) << "no JACK server: " << peer.Error();
        ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
        // The program's folders in scratch, and the test client's port as the input of
        // the MIDI settings (by name, as the window stores it); through off.
        for (const char* sub : {"runtime", "config", "state", "data", "takes"})
            std::filesystem::create_directories(scratch / sub);
        std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
        std::ofstream(scratch / "config/korvanel.conf")
            << "[Korvanel]\nInDevNum=" << korvanel::test::FindInput(peer.OutPortName())
            << "\nInDevName=" << peer.OutPortName() << "\nTHROUTH=0\n";
        for (const auto& [name, sub] : {std::pair{"XDG_RUNTIME_DIR", "runtime"},
                                        {"XDG_CONFIG_HOME", "config"},
                                        {"XDG_STATE_HOME", "state"},
                                        {"XDG_DATA_HOME", "data"}})
            setenv(name, (scratch / sub).c_str(), 1);
        takes = scratch / "takes";
    }

    // The program, started in the folder of takes (where recorded.mid would go).
    std::unique_ptr<Child> StartProgram()
    {
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(takes);
        auto program = std::make_unique<Child>(std::vector<std::string>{kProgram});
        std::filesystem::current_path(cwd);
        return program;
    }

    // 録音 (Alt+R), OK at the start box; true once the program listens to the test client.
    bool StartTake()
    {
        if (!WindowShows(kUntitled, scratch.Path(), 20s)) return false;
        if (!TypeInto(kUntitled, "alt+r", scratch.Path())) return false;
        if (!TypeInto("録音開始", "Return", scratch.Path())) return false;
        for (int i = 0; i < 200; ++i) {
            if (peer.OnlyProgramConnected(peer.OutPortName())) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The take holds the whole phrase: the title shows its last message, which is
    // stored last (a loaded machine can pass it on later than any fixed pause).
    bool TakeHoldsPhrase()
    {
        const std::vector<uint8_t>& last = kPhrase.back().sent;
        char bytes[16];
        std::snprintf(bytes, sizeof bytes, "%x %x %x", last[0], last[1], last[2]);
        return WindowShows("録音中 [0-9]+ ms - " + std::string(bytes), scratch.Path(), 30s);
    }

    // The next start says where the take went in a box, once: OK clears the note.
    void ExpectNextStartSays(const std::string& saved)
    {
        auto next = StartProgram();
        EXPECT_TRUE(next->WaitForText("the take being recorded was saved as \"" + saved + "\".", 20s))
            << next->Stderr();
        ASSERT_TRUE(WindowShows("Korvanel", scratch.Path(), 20s)) << "no box at the start";
        EXPECT_TRUE(TypeInto("Korvanel", "Return", scratch.Path()));
        for (int i = 0; i < 100 && std::filesystem::exists(scratch / "state/korvanel/take-note"); ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(std::filesystem::exists(scratch / "state/korvanel/take-note")) << "the note outlived its box";
        // With no take, a signal ends the program at once, and nothing is written.
        ASSERT_TRUE(WindowShows(kUntitled, scratch.Path(), 10s));
        next->Signal(SIGTERM);
        EXPECT_EQ(next->Wait(10s), 128 + SIGTERM) << next->Stderr();
        EXPECT_EQ(next->Stderr().find("is saved as"), std::string::npos) << next->Stderr();
        auto third = StartProgram();
        ASSERT_TRUE(WindowShows(kUntitled, scratch.Path(), 20s));
        EXPECT_FALSE(WindowShows("Korvanel", scratch.Path(), 500ms)) << "the box came again";
        third->Signal(SIGTERM);
        EXPECT_EQ(third->Wait(10s), 128 + SIGTERM) << third->Stderr();
    }

    korvanel::test::PhrasePeer peer{"rec-signal-" + std::to_string(getpid())};
    korvanel::test::ScratchDir scratch;
    std::string takes;
};

class RecordSignalEach : public RecordSignal, public testing::WithParamInterface<SignalCase> {};

TEST_P(RecordSignalEach, SavesTheTakeBesideRecordedMidEndsAndTellsTheNextStart)
{
    const int signal = GetParam().signal;
    auto program = StartProgram();
    ASSERT_TRUE(StartTake()) << "the take did not start: " << program->Stderr();
    korvanel::test::PlayPhrase(peer, kPhrase);
    ASSERT_TRUE(TakeHoldsPhrase()) << "the phrase did not reach the take: " << program->Stderr();
    program->Signal(signal);
    ASSERT_EQ(program->Wait(10s), 128 + signal) << program->Stderr();

    const std::string saved = SavedAs(program->Stderr());
    ASSERT_FALSE(saved.empty()) << program->Stderr();
    EXPECT_EQ(std::filesystem::path(saved).parent_path(), std::filesystem::path(takes));
    EXPECT_TRUE(IsStampedTakeName(std::filesystem::path(saved).filename().string())) << saved;
    EXPECT_NE(program->Stderr().find(GetParam().name), std::string::npos) << program->Stderr();
    ASSERT_NO_FATAL_FAILURE(ExpectTakeOfPhrase(saved, program->Stderr()));
    EXPECT_FALSE(std::filesystem::exists(takes + "/recorded.mid")) << "nothing replaces recorded.mid";
    EXPECT_NE(FileText(scratch / "config/korvanel.conf").find(saved), std::string::npos)
        << "the saved take is not among the recent files";
    ExpectNextStartSays(saved);
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordSignalEach,
                         testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                         SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGQUIT", SIGQUIT}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The folder of recorded.mid has gone during the take: the take goes to the data folder.
TEST_F(RecordSignal, ATakeWhoseFolderHasGoneIsSavedInTheDataFolder)
{
    auto program = StartProgram();
    ASSERT_TRUE(StartTake()) << "the take did not start: " << program->Stderr();
    korvanel::test::PlayPhrase(peer, kPhrase);
    ASSERT_TRUE(TakeHoldsPhrase()) << "the phrase did not reach the take: " << program->Stderr();
    ASSERT_TRUE(std::filesystem::remove(takes));
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(10s), 128 + SIGTERM) << program->Stderr();
    const std::string saved = SavedAs(program->Stderr());
    ASSERT_FALSE(saved.empty()) << program->Stderr();
    EXPECT_EQ(std::filesystem::path(saved).parent_path(), std::filesystem::path(scratch / "data/korvanel"));
    ASSERT_NO_FATAL_FAILURE(ExpectTakeOfPhrase(saved, program->Stderr()));
    std::filesystem::create_directories(takes);
    ExpectNextStartSays(saved);
}

// The signal comes while a box is up (新規作成's question about the take): nobody answers
// it, and the take is saved all the same.
TEST_F(RecordSignal, ATakeIsSavedWhileABoxWaitsForAnAnswer)
{
    auto program = StartProgram();
    ASSERT_TRUE(StartTake()) << "the take did not start: " << program->Stderr();
    korvanel::test::PlayPhrase(peer, kPhrase);
    ASSERT_TRUE(TakeHoldsPhrase()) << "the phrase did not reach the take: " << program->Stderr();
    ASSERT_TRUE(TypeInto("録音中 .*", "ctrl+n", scratch.Path()));
    ASSERT_TRUE(WindowShows("Korvanel", scratch.Path(), 30s)) << "no question about the take";
    program->Signal(SIGINT);
    ASSERT_EQ(program->Wait(10s), 128 + SIGINT) << program->Stderr();
    const std::string saved = SavedAs(program->Stderr());
    ASSERT_FALSE(saved.empty()) << program->Stderr();
    EXPECT_EQ(std::filesystem::path(saved).parent_path(), std::filesystem::path(takes));
    ASSERT_NO_FATAL_FAILURE(ExpectTakeOfPhrase(saved, program->Stderr()));
    ExpectNextStartSays(saved);
}

// A second signal while the first one's end is under way changes nothing: one take, one
// file, the end of whichever signal came first.
TEST_F(RecordSignal, ASecondSignalDoesNotCutTheSave)
{
    auto program = StartProgram();
    ASSERT_TRUE(StartTake()) << "the take did not start: " << program->Stderr();
    korvanel::test::PlayPhrase(peer, kPhrase);
    ASSERT_TRUE(TakeHoldsPhrase()) << "the phrase did not reach the take: " << program->Stderr();
    program->Signal(SIGHUP);
    program->Signal(SIGTERM);
    const int status = program->Wait(10s);
    ASSERT_TRUE(status == 128 + SIGHUP || status == 128 + SIGTERM) << status << " " << program->Stderr();
    EXPECT_NE(program->Stderr().find(status == 128 + SIGHUP ? "SIGHUP: " : "SIGTERM: "), std::string::npos);
    const std::string saved = SavedAs(program->Stderr());
    ASSERT_FALSE(saved.empty()) << program->Stderr();
    ASSERT_NO_FATAL_FAILURE(ExpectTakeOfPhrase(saved, program->Stderr()));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(takes)) ++files;
    EXPECT_EQ(files, 1u);
}

// A take to the click is in the click's bars: the file saved on the signal keeps them
// (its division and its tempo), as its stop would have.
TEST_F(RecordSignal, ATakeToTheClickIsSavedInItsBars)
{
    const int output = korvanel::test::FindOutput(peer.InPortName());
    ASSERT_GE(output, 0);
    std::ofstream(scratch / "config/korvanel.conf", std::ios::app)
        << "OutDevNum=" << output << "\nOutDevName=" << peer.InPortName() << "\nbClickRecord=1\nnTempo=120\n";
    auto program = StartProgram();
    ASSERT_TRUE(StartTake()) << "the take did not start: " << program->Stderr();
    std::this_thread::sleep_for(300ms);
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(10s), 128 + SIGTERM) << program->Stderr();
    const std::string saved = SavedAs(program->Stderr());
    ASSERT_FALSE(saved.empty()) << program->Stderr();
    CSong song;
    ASSERT_EQ(korvanel::ReadSong(FileBytes(saved), song).code, korvanel::kLoadHeaderOk) << saved;
    EXPECT_EQ(song.m_wDivision, 480) << "the ticks are the bars' (480 a beat)";
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    const auto& events = song.m_arrTracks[0]->m_arrEvents;
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(korvanel::test::EventBytes(events[2]), (std::vector<uint8_t>{0xFF, 0x51, 0x07, 0xA1, 0x20}))
        << "the click's tempo, 120 beats a minute";
}

}  // namespace
