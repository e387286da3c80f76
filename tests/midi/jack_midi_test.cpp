// SPDX-License-Identifier: GPL-3.0-or-later
// The device layer and quilmo on a real JACK server (the dummy back end of ./run-tests,
// period 256 at 48 kHz = 5.3 ms). Playback is checked for order and completeness here;
// its times are the scheduler's tests' business, on a clock they advance by hand.
// Input time stamps are compared with a tolerance of 12 ms (two periods and a little).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <wx/init.h>

#include "interfaces/quilmo.h"
#include "tests/midi/jack_fixture.h"
#include "tests/midi/smf_builder.h"
#include "tests/midi/wx_base_environment.h"

using namespace miditest;
using namespace std::chrono_literals;

namespace {

const auto* const g_wx = ::testing::AddGlobalTestEnvironment(new miditest::WxBaseEnvironment);

constexpr double kToleranceMs = 12.0;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

uint32_t Packed(const std::vector<uint8_t>& b)
{
    uint32_t m = 0;
    for (size_t i = 0; i < b.size() && i < 3; ++i) m |= uint32_t{b[i]} << (8 * i);
    return m;
}

class JackMidi : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(midiBackendName()) != "JACK")
            GTEST_SKIP() << "needs the JACK server of ./run-tests (KORVANEL_MIDI_API=jack)";
        client = std::make_unique<TestClient>();
        sink = FindOutput(client->SinkName());
        ASSERT_GT(sink, 0) << "the test port is not among the output devices";
        QuilmoSetOutputDevice(sink);
    }
    void TearDown() override
    {
        MCIStopMIDIFile();
        MIDIOutDirectClose(0x30000);
        QuilmoSetOutputDevice(-1);
    }
    std::string WriteFile(const smftest::Bytes& bytes)
    {
        path = std::filesystem::temp_directory_path() / ("korvanel-midi-test-" + std::to_string(getpid()) + ".mid");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    ~JackMidi() override
    {
        if (!path.empty()) std::filesystem::remove(path);
    }

    std::unique_ptr<TestClient> client;
    int sink = -1;
    std::filesystem::path path;
};

}  // namespace

TEST_F(JackMidi, TestPortsAppearInTheDeviceListsAndOurOwnDoNot)
{
    EXPECT_GE(FindInput(client->SourceName()), 0);
    std::string name;
    ASSERT_EQ(midiOutGetDevName(0, name), MMSYSERR_NOERROR);
    EXPECT_NE(name.find("synthesizer"), std::string::npos);
    // Our own output port, once open, is no input device of ours.
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, uint32_t(sink)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    for (uint32_t i = 0; i < midiInGetNumDevs(); ++i) {
        midiInGetDevName(i, name);
        EXPECT_NE(name.rfind("Korvanel", 0), 0u) << name;
    }
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutGetDevName(midiOutGetNumDevs(), name), MMSYSERR_BADDEVICEID);
}

TEST_F(JackMidi, AFileArrivesCompleteAndInOrderThenItsChannelsNeutral)
{
    using namespace smftest;
    // Format 1, 480 ticks a quarter: 120 bpm, then 200 bpm from tick 960 on (the
    // conductor track), notes on two tracks, a program change, a sysex.
    const Bytes conductor = Track(Cat({Tempo(0, 500000), Tempo(960, 300000), EndOfTrack(960)}));
    Bytes melody = {0x00, 0xC0, 0x05};
    for (uint8_t i = 0; i < 8; ++i) {
        const uint8_t note = 60 + i;
        Append(melody, {0x00, 0x90, note, 0x64});
        Append(melody, {0x83, 0x60, 0x80, note, 0x00});  // 480 ticks later
    }
    Append(melody, {0x00, 0xFF, 0x2F, 0x00});
    const Bytes bass = Track(Cat({{0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7},
                                  {0x00, 0x91, 0x24, 0x50},
                                  {0x8F, 0x00, 0x81, 0x24, 0x00},
                                  EndOfTrack()}));
    const std::string file = WriteFile(Cat({Header(1, 3, 480), conductor, Track(melody), bass}));

    // The schedule, by the file's own tempo map.
    auto timeMs = [](uint32_t tick) { return tick <= 960 ? tick * 500.0 / 480 : 1000 + (tick - 960) * 300.0 / 480; };
    struct Expect {
        double ms;
        std::vector<uint8_t> bytes;
    };
    std::vector<Expect> schedule = {{0, {0xC0, 0x05}}, {0, {0xF0, 0x7E, 0x09, 0xF7}}, {0, {0x91, 0x24, 0x50}}};
    for (uint32_t i = 0; i < 8; ++i) {
        const uint8_t note = uint8_t(60 + i);
        schedule.push_back({timeMs(i * 480), {0x90, note, 0x64}});
        schedule.push_back({timeMs(i * 480 + 480), {0x80, note, 0x00}});
    }
    schedule.push_back({timeMs(1920), {0x81, 0x24, 0x00}});
    std::stable_sort(schedule.begin(), schedule.end(), [](const Expect& a, const Expect& b) { return a.ms < b.ms; });
    // The end leaves both channels neutral: pedals up, bend centred, controllers reset.
    for (uint8_t ch = 0; ch < 2; ++ch)
        for (std::vector<uint8_t> m : std::vector<std::vector<uint8_t>>{
                 {0xB0, 64, 0}, {0xB0, 66, 0}, {0xB0, 67, 0}, {0xE0, 0x00, 0x40}, {0xB0, 121, 0}}) {
            m[0] |= ch;
            schedule.push_back({1e9, m});
        }

    PostBox window;
    bool ended = false;
    window.Bind(EVT_MCINOTIFY, [&](wxThreadEvent&) { ended = true; });
    ASSERT_EQ(MCIPlayMIDIFile(file.c_str(), &window), 0u) << QuilmoLastError();
    ASSERT_TRUE(window.ProcessUntil(1, 10s)) << "no end notification";
    EXPECT_TRUE(ended);
    ASSERT_TRUE(client->WaitForCount(schedule.size(), 1s));
    const auto got = client->Take();
    ASSERT_EQ(got.size(), schedule.size()) << "messages lost or added";

    // Equal times may arrive in either track's order; compare the sets at each time.
    auto key = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    for (size_t i = 0; i < got.size();) {
        size_t j = i;
        std::multiset<std::string> want, have;
        while (j < got.size() && schedule[j].ms == schedule[i].ms) {
            want.insert(key(schedule[j].bytes));
            have.insert(key(got[j].bytes));
            ++j;
        }
        EXPECT_EQ(want, have) << "at " << schedule[i].ms << " ms";
        i = j;
    }
    for (size_t i = got.size() - 10; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, schedule[i].bytes) << i;
}

TEST_F(JackMidi, StopLeavesTheSongsChannelNeutralSilencesEveryChannelAndNotifies)
{
    using namespace smftest;
    // A note that would last ten seconds.
    const std::string file =
        WriteFile(Cat({Header(0, 1, 96),
                       Track(Cat({{0x00, 0x90, 0x3C, 0x64}, Cat({Vlq(96 * 20), {0x80, 0x3C, 0x00}}), EndOfTrack()}))}));
    PostBox window;
    ASSERT_EQ(MCIPlayMIDIFile(file.c_str(), &window), 0u) << QuilmoLastError();
    ASSERT_TRUE(client->WaitForCount(1, 2s));
    EXPECT_EQ(MCIStopMIDIFile(), 0u);
    EXPECT_EQ(window.Queued(), 1u) << "the end notification is posted when the stop returns";
    ASSERT_TRUE(client->WaitForCount(1 + 6 + 32, 2s));
    std::this_thread::sleep_for(50ms);
    const auto got = client->Take();
    ASSERT_EQ(got.size(), 39u);
    EXPECT_EQ(Packed(got[0].bytes), 0x643C90u);
    // The note off, the pedals up, the bend centred, the controllers reset.
    const uint32_t neutral[] = {0x003C80, 0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Packed(got[1 + i].bytes), neutral[i]) << "neutral " << i;
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(Packed(got[7 + 2 * ch].bytes), 0xB0u + ch + (123u << 8)) << "all notes off, channel " << ch + 1;
        EXPECT_EQ(Packed(got[8 + 2 * ch].bytes), 0xB0u + ch + (120u << 8)) << "all sound off, channel " << ch + 1;
    }
    EXPECT_EQ(MCIStopMIDIFile(), 0u);  // a second stop is harmless
}

TEST_F(JackMidi, PlayRefusesWhatItCannotPlayAndSaysWhy)
{
    PostBox window;
    EXPECT_EQ(MCIPlayMIDIFile("/nonexistent/x.mid", &window), MCIERR_FILE_NOT_FOUND);
    EXPECT_NE(std::string(QuilmoLastError()).find("/nonexistent/x.mid"), std::string::npos);
    const std::string file = WriteFile({'n', 'o', 't', ' ', 'm', 'i', 'd', 'i', '!', '!', '!', '!', '!', '!'});
    EXPECT_EQ(MCIPlayMIDIFile(file.c_str(), &window), MCIERR_INVALID_FILE);
    // The document's reader says why, as the window's error box does.
    EXPECT_NE(std::string(QuilmoLastError()).find("ファイルヘッダマーク(MThd)が不正です."), std::string::npos);
    QuilmoSetOutputDevice(999);
    using namespace smftest;
    const std::string good = WriteFile(Cat({Header(0, 1, 96), Track(EndOfTrack())}));
    EXPECT_EQ(MCIPlayMIDIFile(good.c_str(), &window), MMSYSERR_BADDEVICEID);
    EXPECT_NE(std::string(QuilmoLastError()).find("999"), std::string::npos);
    EXPECT_EQ(window.Queued(), 0u);
}

TEST_F(JackMidi, WhatIsSentRightAfterAnOpenOrRightBeforeACloseArrives)
{
    // A new JACK connection carries messages only from the cycle that switches to it,
    // and a port that goes takes what it still holds with it. Each round sends at once
    // after its open and closes at once after, so a message lost at either end shows
    // as a missing key. (Before the output waited for both, about one round in a few
    // hundred lost its message on an idle machine, many more under load.)
    constexpr int kRounds = 100;
    for (int key = 0; key < kRounds; ++key) {
        HMIDIOUT out = nullptr;
        ASSERT_EQ(midiOutOpen(&out, uint32_t(sink)), MMSYSERR_NOERROR) << midiLastErrorDetail();
        EXPECT_EQ(midiOutShortMsg(out, 0x400090u | uint32_t(key) << 8), MMSYSERR_NOERROR);
        EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    }
    client->WaitForCount(kRounds, 5s);
    std::vector<int> keys;
    for (const Received& r : client->Take()) keys.push_back(r.bytes.at(1));
    std::vector<int> missing;
    for (int key = 0; key < kRounds; ++key)
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) missing.push_back(key);
    EXPECT_TRUE(missing.empty()) << "lost: " << testing::PrintToString(missing);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << testing::PrintToString(keys);
    EXPECT_EQ(keys.size(), size_t(kRounds));
}

TEST_F(JackMidi, DirectSongArrivesWholeEndsNeutralAndStillSoundsAfterAClose)
{
    static const DirectSongEvent song[] = {{0, 0x703890},   {100, 0x3890}, {100, 0x603290}, {250, 0x3290},
                                           {250, 0x703890}, {400, 0x3890}, {0, 0},          {0, 0}};
    EXPECT_EQ(MIDIOutDirectOpen(nullptr, 0x30000), 0u) << QuilmoLastError();
    EXPECT_EQ(MIDIOutDirectOpen(nullptr, 0x30000), 0u) << "an open of an open output";
    for (int round = 0; round < 2; ++round) {
        MIDIOutDirectSong(song);
        ASSERT_TRUE(client->WaitForCount(6 + 5, 2s)) << "round " << round;
        const auto got = client->Take();
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Packed(got[i].bytes), song[i].dwMsg) << i;
        const uint32_t neutral[] = {0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0};
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Packed(got[6 + i].bytes), neutral[i]) << "neutral " << i;
        // The rhythm machine closes (twice, as its arrows and its end do), then plays
        // again: the song must still sound.
        MIDIOutDirectClose(0x30000);
        MIDIOutDirectClose(0x30000);
        client->WaitForCount(32, 1s);
        client->Take();
    }
}

TEST_F(JackMidi, CloseDuringASongStopsIt)
{
    static const DirectSongEvent song[] = {{0, 0x703C90}, {400, 0x3C90}, {400, 0x703E90}, {800, 0x3E90}, {0, 0}};
    ASSERT_EQ(MIDIOutDirectOpen(nullptr, 0x30000), 0u) << QuilmoLastError();
    MIDIOutDirectSong(song);
    ASSERT_TRUE(client->WaitForCount(1, 2s));
    EXPECT_EQ(MIDIOutDirectClose(0x30000), 0u);
    std::this_thread::sleep_for(900ms);  // past the song's end
    const auto got = client->Take();
    ASSERT_EQ(got.size(), 1u + 6u + 32u) << "the song went on after the close";
    EXPECT_EQ(Packed(got[0].bytes), 0x703C90u);
    // Only the note released and the channel left neutral, then every channel silenced.
    EXPECT_EQ(Packed(got[1].bytes), 0x003C80u);
    EXPECT_EQ(Packed(got[5].bytes), 0x4000E0u);
    for (size_t i = 2; i < got.size(); ++i) {
        if (i != 5) {
            EXPECT_EQ(got[i].bytes[0] & 0xF0, 0xB0) << "only silencing after the close";
        }
    }
    MIDIOutDirectData(0x90, 0x3C, 0x40);  // closed: nothing is sent, nothing breaks
}

TEST_F(JackMidi, DirectDataIsSentAtOnce)
{
    ASSERT_EQ(MIDIOutDirectOpen(nullptr, 0), 0u) << QuilmoLastError();
    MIDIOutDirectData(0x90, 0x3C, 0x64);
    MIDIOutDirectData(0xC2, 0x05, 0x00);
    MIDIOutDirectData(0x80, 0x3C, 0x00);
    ASSERT_TRUE(client->WaitForCount(3, 1s));
    const auto got = client->Take();
    EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
    EXPECT_EQ(got[1].bytes, (std::vector<uint8_t>{0xC2, 0x05}));
    EXPECT_EQ(got[2].bytes, (std::vector<uint8_t>{0x80, 0x3C, 0x00}));
}

TEST_F(JackMidi, InputReachesMidiInCallAndIsPostedWithItsBlock)
{
    const int id = FindInput(client->SourceName());
    ASSERT_GE(id, 0);
    PostBox window;
    std::vector<MidiInBlock> blocks;
    window.Bind(EVT_MIDIINDATA, [&](MidiInDataEvent& e) {
        EXPECT_EQ(e.GetId(), WM_MIDIINDATA);
        auto block = e.TakeBlock();
        ASSERT_TRUE(block);
        blocks.push_back(*block);
    });
    HMIDIIN in = nullptr;
    ASSERT_EQ(midiInOpen(&in, uint32_t(id), MidiInCall, reinterpret_cast<uintptr_t>(&window), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << midiLastErrorDetail();
    // A failed assertion below returns early: the input must not post to a window gone.
    std::unique_ptr<MidiInDevice, MMRESULT (*)(HMIDIIN)> closeOnReturn(in, midiInClose);
    EXPECT_EQ(window.Queued(), 0u) << "MIM_OPEN posts nothing";
    client->Send({0x90, 0x30, 0x10});  // before the start: dropped
    std::this_thread::sleep_for(50ms);
    midiInReset(in);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    const auto started = Clock::now();
    client->Send({0x90, 0x3C, 0x64});
    client->Send({0xF8});                                // timing clock: dropped
    client->Send({0xFE});                                // active sensing: dropped
    client->Send({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // system exclusive: dropped
    client->Send({0xC2, 0x05});
    client->Send({0xFA});  // start: passed
    std::this_thread::sleep_for(200ms);
    client->Send({0x80, 0x3C, 0x00});
    ASSERT_TRUE(window.ProcessUntil(4, 2s));
    const double sentLastMs = Ms(Clock::now() - started);
    std::this_thread::sleep_for(50ms);
    midiInStop(in);
    ASSERT_EQ(midiInClose(closeOnReturn.release()), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInClose(in), MMSYSERR_INVALHANDLE);
    window.ProcessUntil(0);
    ASSERT_EQ(blocks.size(), 4u) << "only the four short messages after the start, and no MIM_CLOSE";
    EXPECT_EQ(blocks[0].dwMsg, 0x643C90u);
    EXPECT_EQ(blocks[1].dwMsg, 0x05C2u);
    EXPECT_EQ(blocks[2].dwMsg, 0xFAu);
    EXPECT_EQ(blocks[3].dwMsg, 0x003C80u);
    EXPECT_LE(blocks[0].dwTime, kToleranceMs);
    EXPECT_NEAR(blocks[3].dwTime, 200.0, kToleranceMs);
    EXPECT_LE(blocks[3].dwTime, sentLastMs + 1);
}

TEST_F(JackMidi, BuiltInSynthesizerPlaysThroughJack)
{
    // The dummy server takes audio too: device 0 opens and takes messages.
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, 0), MMSYSERR_NOERROR) << midiLastErrorDetail();
    EXPECT_EQ(midiOutShortMsg(out, 0x643C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(JackMidi, PauseSilencesAndResumeGoesOnFromTheSameTick)
{
    using namespace smftest;
    // 96 ticks a quarter at 120 bpm: C at 0, D at 1 s (tick 192), both off at 2 s.
    const std::string file = WriteFile(Cat({Header(0, 1, 96), Track(Cat({{0x00, 0x90, 0x3C, 0x64},
                                                                         Cat({Vlq(192), {0x90, 0x3E, 0x64}}),
                                                                         Cat({Vlq(192), {0x80, 0x3C, 0x00}}),
                                                                         {0x00, 0x80, 0x3E, 0x00},
                                                                         EndOfTrack()}))}));
    PostBox window;
    MCIFilePosition position;
    EXPECT_EQ(MCIGetMIDIFilePosition(&position), MMSYSERR_INVALHANDLE) << "nothing plays yet";
    EXPECT_EQ(MCIPauseMIDIFile(), MMSYSERR_INVALHANDLE);
    ASSERT_EQ(MCIPlayMIDIFile(file.c_str(), &window), 0u) << QuilmoLastError();
    ASSERT_TRUE(client->WaitForCount(1, 2s));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(MCIPauseMIDIFile(), 0u);
    ASSERT_EQ(MCIGetMIDIFilePosition(&position), 0u);
    EXPECT_TRUE(position.paused);
    EXPECT_EQ(position.lengthMs, 2000u);
    const uint32_t pausedMs = position.ms, pausedTick = position.tick;
    EXPECT_GT(pausedMs, 0u);
    EXPECT_LT(pausedMs, 1000u) << "paused before D";
    EXPECT_NEAR(double(pausedTick), pausedMs * 96 / 500.0, 1.0) << "ticks at 120 bpm (the ms are rounded down)";
    // The sounding note is released at once and the channel left neutral, and nothing
    // else comes while paused.
    ASSERT_TRUE(client->WaitForCount(7, 1s));
    std::this_thread::sleep_for(1200ms);
    auto got = client->Take();
    ASSERT_EQ(got.size(), 7u);
    const uint32_t heard[] = {0x643C90, 0x003C80, 0x0040B0, 0x0042B0, 0x0043B0, 0x4000E0, 0x0079B0};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(Packed(got[i].bytes), heard[i]) << i;
    ASSERT_EQ(MCIGetMIDIFilePosition(&position), 0u);
    EXPECT_EQ(position.tick, pausedTick) << "the position holds while paused";
    // Resume: D, then both note-offs (no note plays twice).
    ASSERT_EQ(MCIResumeMIDIFile(), 0u);
    ASSERT_TRUE(client->WaitForCount(3, 3s));
    got = client->Take();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(Packed(got[0].bytes), 0x643E90u);
    EXPECT_EQ(Packed(got[1].bytes), 0x003C80u);
    EXPECT_EQ(Packed(got[2].bytes), 0x003E80u);
    for (int i = 0; i < 300 && window.Queued() == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(window.Queued(), 1u) << "the end is notified";
}

TEST_F(JackMidi, AChangeOfSpeedPlaysEveryMessageOnceInOrder)
{
    using namespace smftest;
    // Eight notes a quarter apart at 120 bpm; at ten times the speed from the first note
    // on, each message still comes once, in order (the new times are the scheduler's
    // tests' business).
    Bytes track;
    for (uint8_t i = 0; i < 8; ++i) {
        Append(track, {0x00, 0x90, uint8_t(60 + i), 0x64});
        Append(track, {0x60, 0x80, uint8_t(60 + i), 0x00});
    }
    Append(track, {0x00, 0xFF, 0x2F, 0x00});
    const std::string file = WriteFile(Cat({Header(0, 1, 96), Track(track)}));
    PostBox window;
    EXPECT_EQ(MCISetMIDIFileSpeed(200), MMSYSERR_INVALHANDLE) << "nothing plays yet";
    ASSERT_EQ(MCIPlayMIDIFile(file.c_str(), &window), 0u) << QuilmoLastError();
    ASSERT_TRUE(client->WaitForCount(1, 2s));
    EXPECT_EQ(MCISetMIDIFileSpeed(0), MMSYSERR_INVALPARAM);
    ASSERT_EQ(MCISetMIDIFileSpeed(1000), 0u);
    ASSERT_TRUE(window.ProcessUntil(1, 10s)) << "no end notification";
    ASSERT_TRUE(client->WaitForCount(16 + 5, 1s));
    std::this_thread::sleep_for(50ms);
    const auto got = client->Take();
    ASSERT_EQ(got.size(), 16u + 5u) << "messages lost or doubled";
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Packed(got[2 * i].bytes), 0x640090u | (60 + i) << 8) << i;
        EXPECT_EQ(Packed(got[2 * i + 1].bytes), 0x000080u | (60 + i) << 8) << i;
    }
}
