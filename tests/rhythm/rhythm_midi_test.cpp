// SPDX-License-Identifier: GPL-3.0-or-later
// On the JACK dummy server: the metronome song, handed to quilmo as the dialog and
// korvanel-cli hand it, arrives at the output port beat by beat.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "interfaces/quilmo.h"
#include "jack_receiver.h"
#include "metronome/rhythm_song.h"

using namespace std::chrono;
using midi_test::JackReceiver;
using midi_test::NoteOns;
using midi_test::Received;

namespace {

// One beat every 100 ms. Arrivals are checked for order and completeness; the times
// are the scheduler's tests' business, on a clock they advance by hand.
constexpr int kTempo = 600;

class RhythmOnJack : public testing::Test {
protected:
    void SetUp() override
    {
        receiver_ = std::make_unique<JackReceiver>("korvanel-rhythm-test-" + std::to_string(getpid()));
        ASSERT_TRUE(receiver_->ok()) << "no JACK server: " << receiver_->error();
        for (int i = 0; i < 100 && device_ < 0; ++i) {
            device_ = midi_test::OutputDeviceOf(receiver_->PortName());
            if (device_ < 0) std::this_thread::sleep_for(milliseconds(20));
        }
        ASSERT_GT(device_, 0) << "the test port is not among the output devices";
        params_.tempo = kTempo;
        params_.ch1 = 10;
        params_.pitch1 = 76;
        params_.ch2 = 10;
        params_.pitch2 = 77;
        params_.beatsPerBar = 3;
        korvanel::BuildRhythmSong(params_, song_);
    }

    // The note-ons that arrived, checked against the song's entries 2i.
    void ExpectBeats(const std::vector<Received>& notes, size_t beats) const
    {
        ASSERT_GE(notes.size(), beats);
        for (size_t i = 0; i < beats; ++i) {
            uint32_t msg = song_[2 * i].dwMsg;
            EXPECT_EQ(notes[i].bytes, (std::vector<uint8_t>{uint8_t(msg), uint8_t(msg >> 8), uint8_t(msg >> 16)}))
                << "beat " << i;
        }
    }

    std::unique_ptr<JackReceiver> receiver_;
    int device_ = -1;
    korvanel::RhythmParams params_;
    korvanel::RhythmSong song_{};
};

DirectSongEvent g_song[korvanel::kRhythmSongEntries];

}  // namespace

namespace {
// Collects what arrives until count note-ons are in, or 5 s.
std::vector<Received> CollectNotes(JackReceiver& receiver, size_t count)
{
    std::vector<Received> all;
    for (auto until = steady_clock::now() + seconds(5); steady_clock::now() < until;) {
        for (Received& r : receiver.Take()) all.push_back(std::move(r));
        if (NoteOns(all).size() >= count) break;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return all;
}
}  // namespace

TEST_F(RhythmOnJack, DirectSongArrivesBeatByBeatAndStopsAtClose)
{
    for (size_t i = 0; i < song_.size(); ++i) g_song[i] = {song_[i].dwTime, song_[i].dwMsg};
    QuilmoSetOutputDevice(midi_test::OutputDeviceOf(receiver_->PortName()));  // fresh: ports come and go
    ASSERT_EQ(MIDIOutDirectOpen(nullptr, 0x30000), 0u) << QuilmoLastError();
    MIDIOutDirectSong(g_song);
    std::vector<Received> all = CollectNotes(*receiver_, 10);
    MIDIOutDirectClose(0x30000);
    std::this_thread::sleep_for(milliseconds(50));
    for (Received& r : receiver_->Take()) all.push_back(std::move(r));
    std::vector<Received> notes = NoteOns(all);
    ExpectBeats(notes, 10);
    EXPECT_LE(notes.size(), 12u);
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(NoteOns(receiver_->Take()).empty()) << "notes after the close";
    QuilmoSetOutputDevice(-1);
}

TEST_F(RhythmOnJack, ASongAfterACloseStillSounds)
{
    for (size_t i = 0; i < song_.size(); ++i) g_song[i] = {song_[i].dwTime, song_[i].dwMsg};
    QuilmoSetOutputDevice(midi_test::OutputDeviceOf(receiver_->PortName()));
    ASSERT_EQ(MIDIOutDirectOpen(nullptr, 0x30000), 0u) << QuilmoLastError();
    MIDIOutDirectClose(0x30000);  // as an arrow press before Start does
    MIDIOutDirectSong(g_song);    // the output opens again
    std::vector<Received> notes = NoteOns(CollectNotes(*receiver_, 8));
    MIDIOutDirectClose(0x30000);
    QuilmoSetOutputDevice(-1);
    // Every beat from the first, in order: the output's open returns only once the new
    // JACK connection carries messages, so the first beat, sent at once, is not lost.
    // (Timing is the other test's business.)
    ASSERT_GE(notes.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        uint32_t msg = song_[2 * i].dwMsg;
        EXPECT_EQ(notes[i].bytes, (std::vector<uint8_t>{uint8_t(msg), uint8_t(msg >> 8), uint8_t(msg >> 16)}))
            << "beat " << i;
    }
}

TEST_F(RhythmOnJack, CommandLineRhythmPlaysOnTheChosenOutput)
{
    // The output is named, not numbered: other tests' ports come and go on the server.
    std::string command = std::string(KORVANEL_CLI) + " rhythm --pattern 2 --tempo 600 --ch1 10 --ch2 10" +
                          " --pitch1 76 --pitch2 77 --seconds 1 --out '" + receiver_->PortName() + "'";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const int status = WEXITSTATUS(raw);
    std::this_thread::sleep_for(milliseconds(50));
    const std::vector<Received> all = receiver_->Take();
    EXPECT_EQ(status, 0);
    std::vector<Received> notes = NoteOns(all);
    ExpectBeats(notes, 6);  // the start of the player takes part of the second
    EXPECT_LE(notes.size(), 11u);
}

// Without --out, korvanel-cli plays on the output of the settings, found by the name the
// window stored (its number there is stale), and refuses one that is not there.
TEST_F(RhythmOnJack, CommandLineRhythmPlaysOnTheOutputOfTheSettingsByName)
{
    const std::string config =
        std::filesystem::temp_directory_path() / ("korvanel-rhythm-conf-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    const struct {
        std::string name;
        int status;
        bool heard;
    } cases[] = {{receiver_->PortName(), 0, true}, {"gone-client:in", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(config + "/korvanel.conf") << "[Korvanel]\nOutDevNum=0\nOutDevName=" << c.name << "\n";
        receiver_->Take();
        const std::string command = "XDG_CONFIG_HOME='" + config + "' " + KORVANEL_CLI +
                                    " rhythm --tempo 600 --seconds 0.5 2>" + config + "/err";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        std::this_thread::sleep_for(milliseconds(50));
        EXPECT_EQ(!NoteOns(receiver_->Take()).empty(), c.heard);
        std::stringstream err;
        err << std::ifstream(config + "/err").rdbuf();
        if (!c.heard) {
            EXPECT_NE(err.str().find("\"gone-client:in\" chosen in the MIDI settings is not there"), std::string::npos)
                << err.str();
        }
    }
    std::filesystem::remove_all(config);
}

TEST_F(RhythmOnJack, CommandLineRhythmRejectsADeviceThatIsNotThere)
{
    std::string command = std::string(KORVANEL_CLI) + " rhythm --seconds 0.1 --out 100000 2>/dev/null";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_TRUE(NoteOns(receiver_->Take()).empty());
}

// The click of a take and the rhythm machine share the output: when the rhythm machine
// starts and is closed under it (each arrow press closes), the click plays on without a
// beat lost, and it stops when the take ends.
TEST_F(RhythmOnJack, TheClickPlaysOnWholeWhileTheRhythmMachineStartsAndCloses)
{
    korvanel::RhythmParams march = params_;  // the rhythm machine's song, on channel 1
    march.ch1 = march.ch2 = 1;
    march.pitch1 = 60;
    march.pitch2 = 61;
    korvanel::RhythmSong song{};
    korvanel::BuildRhythmSong(march, song);
    for (size_t i = 0; i < song.size(); ++i) g_song[i] = {song[i].dwTime, song[i].dwMsg};
    korvanel::RhythmParams click = params_;
    click.tempo = 400;  // 150 ms a beat, fewer than the 300 ms the output takes ahead

    QuilmoSetOutputDevice(midi_test::OutputDeviceOf(receiver_->PortName()));
    QuilmoClickStart start;
    ASSERT_EQ(MIDIOutDirectClickStart(click, &start), 0u) << QuilmoLastError();
    EXPECT_EQ(start.beatUs, 150'000);
    EXPECT_EQ(start.beatsPerBar, 3);
    auto clicksOf = [](const std::vector<Received>& all) {
        std::vector<Received> clicks;
        for (const Received& r : NoteOns(all))
            if (r.bytes[0] == 0x99) clicks.push_back(r);
        return clicks;
    };
    std::vector<Received> all;
    auto collect = [&](auto enough) {
        for (auto until = steady_clock::now() + seconds(5); steady_clock::now() < until && !enough();) {
            for (Received& r : receiver_->Take()) all.push_back(std::move(r));
            std::this_thread::sleep_for(milliseconds(5));
        }
    };
    collect([&] { return clicksOf(all).size() >= 3; });
    MIDIOutDirectSong(g_song);
    collect([&] { return NoteOns(all).size() - clicksOf(all).size() >= 3; });
    MIDIOutDirectClose(0x30000);  // an arrow press in the rhythm machine
    const size_t clicksAtClose = clicksOf(all).size();
    collect([&] { return clicksOf(all).size() >= clicksAtClose + 9; });
    MIDIOutDirectClickStop();
    std::this_thread::sleep_for(milliseconds(50));
    for (Received& r : receiver_->Take()) all.push_back(std::move(r));

    const std::vector<Received> clicks = clicksOf(all);
    ASSERT_GE(clicks.size(), clicksAtClose + 9);
    for (size_t i = 0; i < clicks.size(); ++i) {
        const uint32_t msg = korvanel::RhythmBeatAt(click, int64_t(i)).on;
        EXPECT_EQ(clicks[i].bytes, (std::vector<uint8_t>{uint8_t(msg), uint8_t(msg >> 8), uint8_t(msg >> 16)}))
            << "beat " << i << ": every beat in its place, none lost";
    }
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(NoteOns(receiver_->Take()).empty()) << "notes after the take's end";
    QuilmoSetOutputDevice(-1);
}
