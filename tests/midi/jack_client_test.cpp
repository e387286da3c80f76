// SPDX-License-Identifier: GPL-3.0-or-later
// The process's one JACK client on a real server (the dummy back end of ./run-tests):
// its name and ports, connections made by others, the synthesizer's audio client kept,
// timed output at its frames and what a drop took back, an output that cannot drain, a
// device that goes away or comes back, and many opens and closes under a flood of
// messages.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "interfaces/quilmo.h"
#include "platform/midi.h"
#include "tests/midi/jack_fixture.h"
#include "tests/midi/smf_builder.h"
#include "tests/midi/wx_base_environment.h"

using namespace std::chrono_literals;

namespace {

const auto* const g_wx = ::testing::AddGlobalTestEnvironment(new miditest::WxBaseEnvironment);

// A libjack client of the test's own: a MIDI input that notes every event with its
// absolute frame, a MIDI output that sends what it is given (or floods), and an audio
// input. Fixed-size storage: its process callback neither allocates nor locks.
class RawPeer {
public:
    explicit RawPeer(const std::string& name) : m_name(name + "-" + std::to_string(getpid()))
    {
        m_client = jack_client_open(m_name.c_str(), JackNoStartServer, nullptr);
        if (!m_client) return;
        m_in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_out = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        m_audio = jack_port_register(m_client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &RawPeer::Process, this);
        jack_set_xrun_callback(m_client, &RawPeer::OnXrun, this);
        jack_activate(m_client);
    }
    ~RawPeer() { Close(); }
    void Close()
    {
        if (!m_client) return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
        m_client = nullptr;
    }
    bool Ok() const { return m_client && m_in && m_out && m_audio; }
    jack_client_t* Client() const { return m_client; }
    std::string InName() const { return m_name + ":in"; }
    std::string OutName() const { return m_name + ":out"; }
    std::string AudioName() const { return m_name + ":audio"; }
    double Rate() const { return jack_get_sample_rate(m_client); }

    struct Event {
        uint32_t frame;
        uint8_t bytes[3];
    };
    size_t Count() const { return m_count.load(); }
    std::vector<Event> Events() const { return {m_events.begin(), m_events.begin() + long(Count())}; }
    bool WaitForCount(size_t n, std::chrono::milliseconds timeout) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (Count() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        return Count() >= n;
    }
    // One note-on on channel 1 in the next cycle.
    void SendNote(uint8_t key) { m_pendingKey.store(key); }
    // Floods: eight messages on channel 16 in every cycle while on.
    void Flood(bool on) { m_flood.store(on); }
    // Once the n-th event has arrived, the cycle that saw it takes ms longer than a period
    // (the server runs late: an xrun).
    void StallAfter(size_t n, int ms)
    {
        m_stallMs.store(ms);
        m_stallAfter.store(n);
    }
    int Xruns() const { return m_xruns.load(); }

private:
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<RawPeer*>(arg);
        const jack_nframes_t start = jack_last_frame_time(self->m_client);
        void* in = jack_port_get_buffer(self->m_in, frames);
        for (uint32_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) != 0) continue;
            const size_t k = self->m_count.load();
            if (k >= self->m_events.size()) break;
            Event& out = self->m_events[k];
            out.frame = start + e.time;
            for (size_t b = 0; b < 3; ++b) out.bytes[b] = b < e.size ? e.buffer[b] : 0;
            self->m_count.store(k + 1);
        }
        if (self->m_stallAfter.load() && self->m_count.load() >= self->m_stallAfter.load()) {
            self->m_stallAfter.store(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(self->m_stallMs.load()));
        }
        void* out = jack_port_get_buffer(self->m_out, frames);
        jack_midi_clear_buffer(out);
        const int key = self->m_pendingKey.exchange(-1);
        if (key >= 0) {
            const jack_midi_data_t note[3] = {0x90, jack_midi_data_t(key), 100};
            jack_midi_event_write(out, 0, note, 3);
        }
        if (self->m_flood.load()) {
            for (jack_nframes_t i = 0; i < 8; ++i) {
                const jack_midi_data_t cc[3] = {0xBF, 1, jack_midi_data_t(i)};
                jack_midi_event_write(out, i * (frames / 8), cc, 3);
            }
        }
        return 0;
    }
    static int OnXrun(void* arg)
    {
        static_cast<RawPeer*>(arg)->m_xruns.fetch_add(1);
        return 0;
    }

    std::string m_name;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_in = nullptr;
    jack_port_t* m_out = nullptr;
    jack_port_t* m_audio = nullptr;
    std::vector<Event> m_events = std::vector<Event>(1 << 20);
    std::atomic<size_t> m_count{0};
    std::atomic<int> m_pendingKey{-1};
    std::atomic<bool> m_flood{false};
    std::atomic<size_t> m_stallAfter{0};
    std::atomic<int> m_stallMs{0};
    std::atomic<int> m_xruns{0};
};

std::vector<std::string> PortsOf(jack_client_t* client, const char* pattern, const char* type)
{
    std::vector<std::string> names;
    if (const char** ports = jack_get_ports(client, pattern, type, 0)) {
        for (const char** p = ports; *p; ++p) names.emplace_back(*p);
        jack_free(ports);
    }
    return names;
}

bool Connected(jack_client_t* client, const std::string& from, const std::string& to)
{
    jack_port_t* port = jack_port_by_name(client, from.c_str());
    return port && jack_port_connected_to(port, to.c_str());
}

struct Collected {
    std::mutex mutex;
    std::vector<uint32_t> messages;
    std::atomic<int> lost{0};
};

void Collect(HMIDIIN, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t)
{
    auto* c = reinterpret_cast<Collected*>(instance);
    if (msg == MIM_LOST) c->lost.fetch_add(1);
    if (msg != MIM_DATA) return;
    std::lock_guard lock(c->mutex);
    c->messages.push_back(uint32_t(param1));
}

class JackClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_JACK();
        peer = std::make_unique<RawPeer>("kvclient");
        ASSERT_TRUE(peer->Ok()) << "cannot open a JACK client";
        for (int i = 0;
             i < 200 && (miditest::FindOutput(peer->InName()) < 0 || miditest::FindInput(peer->OutName()) < 0); ++i)
            std::this_thread::sleep_for(10ms);
        out = miditest::FindOutput(peer->InName());
        in = miditest::FindInput(peer->OutName());
        ASSERT_GT(out, 0);
        ASSERT_GE(in, 0);
    }
    void TearDown() override
    {
        MCIStopMIDIFile();
        MIDIOutDirectClose(0);
        QuilmoSetOutputDevice(-1);
    }
    std::unique_ptr<RawPeer> peer;
    int out = -1, in = -1;
};

}  // namespace

TEST_F(JackClient, OneClientNamedKorvanelWithTheTwoPortsWhateverIsUsed)
{
    HMIDIOUT o1 = nullptr, o2 = nullptr, synth = nullptr;
    HMIDIIN i1 = nullptr;
    Collected got;
    ASSERT_EQ(midiOutOpen(&o1, uint32_t(out)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    ASSERT_EQ(midiOutOpen(&o2, uint32_t(out)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    ASSERT_EQ(midiInOpen(&i1, uint32_t(in), Collect, reinterpret_cast<uintptr_t>(&got), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << midiLastErrorDetail();
    ASSERT_EQ(midiOutOpen(&synth, 0), MMSYSERR_NOERROR) << midiLastErrorDetail();
    EXPECT_EQ(midiOutShortMsg(o1, 0x403C90), MMSYSERR_NOERROR);
    EXPECT_EQ(MIDIOutDirectOpen(nullptr, 0), 0u);
    MIDIOutDirectData(0x90, 0x3E, 0x40);

    // Every MIDI port of ours belongs to one client, with exactly "out" and "in".
    std::map<std::string, std::set<std::string>> clients;
    for (const std::string& port : PortsOf(peer->Client(), "^Korvanel", JACK_DEFAULT_MIDI_TYPE)) {
        const size_t colon = port.find(':');
        clients[port.substr(0, colon)].insert(port.substr(colon + 1));
    }
    ASSERT_EQ(clients.size(), 1u) << "one MIDI client of ours";
    EXPECT_EQ(clients.begin()->first.rfind("Korvanel", 0), 0u);
    EXPECT_EQ(clients.begin()->second, (std::set<std::string>{"in", "out"}));
    const std::string own = clients.begin()->first;
    EXPECT_TRUE(Connected(peer->Client(), own + ":out", peer->InName()));
    EXPECT_TRUE(Connected(peer->Client(), peer->OutName(), own + ":in"));
    // The synthesizer is an audio client of its own, by name.
    EXPECT_FALSE(PortsOf(peer->Client(), "^Korvanel synth:", JACK_DEFAULT_AUDIO_TYPE).empty());

    // Two outputs share the connection: closing one leaves it, closing both removes it.
    EXPECT_EQ(midiOutClose(o1), MMSYSERR_NOERROR);
    EXPECT_TRUE(Connected(peer->Client(), own + ":out", peer->InName())) << "the direct output still uses it";
    EXPECT_EQ(midiOutClose(o2), MMSYSERR_NOERROR);
    MIDIOutDirectClose(0);
    EXPECT_FALSE(Connected(peer->Client(), own + ":out", peer->InName()));
    EXPECT_EQ(midiInClose(i1), MMSYSERR_NOERROR);
    EXPECT_FALSE(Connected(peer->Client(), peer->OutName(), own + ":in"));
    EXPECT_EQ(midiOutClose(synth), MMSYSERR_NOERROR);
    // The ports stay for the next use.
    EXPECT_EQ(PortsOf(peer->Client(), ("^" + own + ":").c_str(), JACK_DEFAULT_MIDI_TYPE).size(), 2u);
}

TEST_F(JackClient, WhatAnotherProgramConnectedToOurInputIsRecorded)
{
    // A second source that the user connected to Korvanel:in before the recording.
    RawPeer other("kvclient-other");
    ASSERT_TRUE(other.Ok());
    HMIDIOUT probe = nullptr;  // makes sure our ports exist
    ASSERT_EQ(midiOutOpen(&probe, uint32_t(out)), MMSYSERR_NOERROR);
    midiOutClose(probe);
    const std::string own = PortsOf(peer->Client(), "^Korvanel[^:]*:in$", JACK_DEFAULT_MIDI_TYPE).at(0);
    ASSERT_EQ(jack_connect(other.Client(), other.OutName().c_str(), own.c_str()), 0);

    Collected got;
    HMIDIIN handle = nullptr;
    ASSERT_EQ(midiInOpen(&handle, uint32_t(in), Collect, reinterpret_cast<uintptr_t>(&got), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    midiInStart(handle);
    peer->SendNote(60);
    std::this_thread::sleep_for(30ms);
    other.SendNote(62);
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard lock(got.mutex);
            if (got.messages.size() >= 2) break;
        }
        std::this_thread::sleep_for(5ms);
    }
    midiInStop(handle);
    midiInClose(handle);
    std::lock_guard lock(got.mutex);
    EXPECT_EQ(got.messages, (std::vector<uint32_t>{0x643C90, 0x643E90}));
    // The user's connection is theirs: closing our device left it in place.
    EXPECT_TRUE(Connected(other.Client(), other.OutName(), own));
}

TEST_F(JackClient, AConnectionMadeToTheSynthesizerStaysAfterASecondPlay)
{
    HMIDIOUT synth = nullptr;
    ASSERT_EQ(midiOutOpen(&synth, 0), MMSYSERR_NOERROR) << midiLastErrorDetail();
    const auto ports = PortsOf(peer->Client(), "^Korvanel synth:", JACK_DEFAULT_AUDIO_TYPE);
    ASSERT_FALSE(ports.empty());
    ASSERT_EQ(jack_connect(peer->Client(), ports[0].c_str(), peer->AudioName().c_str()), 0);
    midiOutShortMsg(synth, 0x643C90);
    midiOutReset(synth);
    midiOutClose(synth);
    ASSERT_EQ(midiOutOpen(&synth, 0), MMSYSERR_NOERROR) << midiLastErrorDetail();
    EXPECT_TRUE(Connected(peer->Client(), ports[0], peer->AudioName())) << "the synthesizer's client was made anew";
    midiOutClose(synth);
}

TEST_F(JackClient, TimedMessagesOnTheOutputsClockArriveInOrderThroughAnXrun)
{
    // Handed over well ahead on the output's clock, a peer stalling after the fourth: all
    // arrive, in order. Where each lands (504 frames apart at 48 kHz, the stall moving
    // none) is printed, not asserted: a loaded machine's server can skip frames, and the
    // frame arithmetic is the unit tests' (frame_clock_test), the onsets the benchmark's.
    HMIDIOUT o = nullptr;
    ASSERT_EQ(midiOutOpen(&o, uint32_t(out)), MMSYSERR_NOERROR);
    EXPECT_GE(midiOutGetLeadTime(o), 300'000);
    const int64_t now = midiOutClockUs(o);
    constexpr int kNotes = 12;
    peer->StallAfter(4, 40);
    for (int i = 0; i < kNotes; ++i)
        EXPECT_EQ(
            midiOutShortMsgAt(o, 0x400090u | uint32_t(60 + i) << 8, now + 100'000 + i * 10'500 + (i >= 4) * 120'000),
            MMSYSERR_NOERROR);
    ASSERT_TRUE(peer->WaitForCount(kNotes, 10s));
    const auto events = peer->Events();
    double worst = 0;
    for (int i = 1; i < kNotes; ++i) {
        EXPECT_EQ(events[i].bytes[1], 60 + i);
        const double expected = (i * 0.0105 + (i >= 4) * 0.120) * peer->Rate();
        worst = std::max(worst, std::fabs(double(uint32_t(events[i].frame - events[0].frame)) - expected));
    }
    std::printf("largest distance from its frame: %.0f frames (%d xruns)\n", worst, peer->Xruns());
    midiOutClose(o);
}

TEST_F(JackClient, ThroughSurvivesTheRhythmMachineClosingTheSharedOutput)
{
    QuilmoSetOutputDevice(out);
    ASSERT_EQ(MIDIOutDirectOpen(nullptr, 0), 0u) << "a recording's through opens it";
    MIDIOutDirectClose(0x30000);  // the rhythm machine closes it under the recording
    MIDIOutDirectData(0x90, 0x45, 0x50);
    ASSERT_TRUE(peer->WaitForCount(33, 10s)) << "the through message after the close was dropped";
    const auto events = peer->Events();
    EXPECT_EQ(events.back().bytes[0], 0x90);
    EXPECT_EQ(events.back().bytes[1], 0x45);
}

TEST_F(JackClient, AnOutputThatGoesAwayStopsPlaybackAndSaysWhy)
{
    QuilmoSetOutputDevice(out);
    using namespace smftest;
    Bytes notes;
    for (int i = 0; i < 40; ++i) notes = Cat({notes, Vlq(48), {0x90, 0x3C, 0x40}, Vlq(48), {0x80, 0x3C, 0x00}});
    const auto path = std::filesystem::temp_directory_path() / ("kvclient-" + std::to_string(getpid()) + ".mid");
    const Bytes file = Cat({Header(0, 1, 96), Track(Cat({notes, EndOfTrack()}))});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    miditest::PostBox window;
    int code = -1;
    std::string why;
    window.Bind(EVT_MCINOTIFY, [&](wxThreadEvent& e) {
        code = e.GetInt();
        why = e.GetString().utf8_string();
    });
    ASSERT_EQ(MCIPlayMIDIFile(path.string().c_str(), &window), 0u) << QuilmoLastError();
    ASSERT_TRUE(peer->WaitForCount(2, 10s));
    const std::string gone = peer->InName();
    peer->Close();  // the program with the port ends mid-song
    ASSERT_TRUE(window.ProcessUntil(1, 10s)) << "playback went on silently";
    EXPECT_EQ(code, MCI_NOTIFY_FAILURE);
    EXPECT_NE(why.find(gone), std::string::npos) << why;
    EXPECT_NE(why.find("gone away"), std::string::npos) << why;
    std::filesystem::remove(path);
}

TEST_F(JackClient, ThousandOpensAndClosesUnderAFloodLoseNothingOnAnOpenConnection)
{
    // Inputs and outputs opened and closed while the peer floods our input; each round
    // sends one note, which must arrive.
    peer->Flood(true);
    constexpr int kRounds = 1000;
    Collected got;
    for (int round = 0; round < kRounds; ++round) {
        HMIDIIN i = nullptr;
        HMIDIOUT o = nullptr;
        ASSERT_EQ(midiInOpen(&i, uint32_t(in), Collect, reinterpret_cast<uintptr_t>(&got), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR)
            << round << ": " << midiLastErrorDetail();
        midiInStart(i);
        ASSERT_EQ(midiOutOpen(&o, uint32_t(out)), MMSYSERR_NOERROR) << round << ": " << midiLastErrorDetail();
        EXPECT_EQ(midiOutShortMsg(o, 0x400090u | uint32_t(round % 128) << 8), MMSYSERR_NOERROR);
        EXPECT_EQ(midiOutClose(o), MMSYSERR_NOERROR);
        EXPECT_EQ(midiInClose(i), MMSYSERR_NOERROR);
    }
    peer->Flood(false);
    size_t notes = 0;
    for (const auto& e : peer->Events())
        if (e.bytes[0] == 0x90) ++notes;
    // Every round's note arrives. (A server that falls behind can hand a peer the same
    // cycle's buffer twice, so more is not counted as a fault here.)
    EXPECT_GE(notes, size_t(kRounds)) << peer->Xruns() << " xruns";
    std::lock_guard lock(got.mutex);
    EXPECT_GT(got.messages.size(), 0u) << "the flood reached the inputs";
}

TEST_F(JackClient, AnOutputWhoseQueueCannotDrainHoldsUpNoOtherOutput)
{
    // One output's timed queue is filled with messages due an hour ahead, so that its
    // next send waits for room; meanwhile another output sends, and the stuck one's clock
    // and lead time answer.
    HMIDIOUT stuck = nullptr, other = nullptr;
    ASSERT_EQ(midiOutOpen(&stuck, uint32_t(out)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    ASSERT_EQ(midiOutOpen(&other, uint32_t(out)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    const int64_t later = midiOutClockUs(stuck) + 3'600'000'000;
    MMRESULT r = MMSYSERR_NOERROR;
    size_t queued = 0;
    while ((r = midiOutShortMsgAt(stuck, 0x0001B0, later)) == MMSYSERR_NOERROR) ++queued;
    EXPECT_EQ(r, MMSYSERR_ERROR);
    EXPECT_NE(midiLastErrorDetail().find("queue is full"), std::string::npos) << midiLastErrorDetail();
    EXPECT_GT(queued, 10'000u) << "the timed queue holds a dense song's look-ahead";

    std::atomic<bool> started{false}, done{false};
    std::thread waiting([&] {
        started.store(true);
        midiOutShortMsgAt(stuck, 0x0001B0, later);
        done.store(true);
    });
    while (!started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(100ms);  // well inside its wait of a second
    EXPECT_GT(midiOutClockUs(stuck), 0);
    EXPECT_GT(midiOutGetLeadTime(stuck), 0);
    EXPECT_EQ(midiOutShortMsg(other, 0x403C90), MMSYSERR_NOERROR);
    // Read before waiting for the peer, so that only the calls above count against the
    // stuck send's second.
    EXPECT_FALSE(done.load()) << "the other output and the clock waited behind the stuck send";
    EXPECT_TRUE(peer->WaitForCount(1, 10s));
    waiting.join();
    EXPECT_EQ(midiOutDropTimed(stuck), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(stuck), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(other), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer->Count(), 1u) << "the dropped messages never left";
}

TEST_F(JackClient, ADropSaysExactlyWhichTimedMessagesWent)
{
    // Two thousand notes 2.5 ms apart (several in a period, five seconds in all, so that
    // the drop comes within the song however late this thread wakes); once the peer has
    // heard five, the rest is dropped. Every note due before the time the drop reports
    // arrives, and none due at or after it. Note i is key i % 128 at velocity 1 + i / 128.
    HMIDIOUT o = nullptr;
    ASSERT_EQ(midiOutOpen(&o, uint32_t(out)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    constexpr int kNotes = 2000;
    const int64_t start = midiOutClockUs(o) + 50'000;
    std::vector<int64_t> due;
    for (int i = 0; i < kNotes; ++i) {
        due.push_back(start + i * 2'500 + (i % 3) * 7);  // not all on whole microseconds of a frame
        const uint32_t note = 0x90u | uint32_t(i % 128) << 8 | uint32_t(1 + i / 128) << 16;
        ASSERT_EQ(midiOutShortMsgAt(o, note, due.back()), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(peer->WaitForCount(5, 10s));
    int64_t sentBefore = 0;
    ASSERT_EQ(midiOutDropTimedAt(o, &sentBefore), MMSYSERR_NOERROR);
    EXPECT_GT(sentBefore, due[4]);
    EXPECT_LE(sentBefore, midiOutClockUs(o) + 1) << "nothing was reported sent ahead of the clock";
    // Anything still to come would come within the rest of the song's time.
    while (midiOutClockUs(o) < due.back() + 100'000) std::this_thread::sleep_for(10ms);
    std::set<int> heard;
    for (const auto& e : peer->Events()) heard.insert(e.bytes[1] + 128 * (e.bytes[2] - 1));
    std::set<int> sent;
    for (int i = 0; i < kNotes; ++i)
        if (due[size_t(i)] < sentBefore) sent.insert(i);
    EXPECT_EQ(heard, sent);
    EXPECT_LT(sent.size(), size_t(kNotes)) << "the drop came after the song";
    midiOutClose(o);
}

TEST_F(JackClient, APortThatComesBackUnderItsNameIsConnectedAgain)
{
    // The destination's program restarts while our output is held open (through during
    // a take): the held output reaches it again as soon as it is back, and a new open
    // does too.
    HMIDIOUT held = nullptr;
    ASSERT_EQ(midiOutOpen(&held, uint32_t(out)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    ASSERT_EQ(midiOutShortMsg(held, 0x403C90), MMSYSERR_NOERROR);
    ASSERT_TRUE(peer->WaitForCount(1, 10s));
    const std::string name = peer->InName();
    peer->Close();
    peer = std::make_unique<RawPeer>("kvclient");
    ASSERT_TRUE(peer->Ok());
    ASSERT_EQ(peer->InName(), name);
    const auto own = PortsOf(peer->Client(), "^Korvanel[^:]*:out$", JACK_DEFAULT_MIDI_TYPE);
    ASSERT_EQ(own.size(), 1u);
    for (int i = 0; i < 1000 && !Connected(peer->Client(), own[0], name); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(Connected(peer->Client(), own[0], name)) << "the held output was not connected again";
    EXPECT_EQ(midiOutShortMsg(held, 0x403D90), MMSYSERR_NOERROR) << midiLastErrorDetail();
    EXPECT_TRUE(peer->WaitForCount(1, 10s)) << "the held output's message did not arrive";

    // Someone takes the connection away while it is held: the next open mends it.
    ASSERT_EQ(jack_disconnect(peer->Client(), own[0].c_str(), name.c_str()), 0);
    for (int i = 0; i < 1000 && Connected(peer->Client(), own[0], name); ++i) std::this_thread::sleep_for(10ms);
    const int now = miditest::FindOutput(name);
    ASSERT_GT(now, 0);
    HMIDIOUT again = nullptr;
    ASSERT_EQ(midiOutOpen(&again, uint32_t(now)), MMSYSERR_NOERROR) << midiLastErrorDetail();
    EXPECT_EQ(midiOutShortMsg(again, 0x403E90), MMSYSERR_NOERROR);
    EXPECT_TRUE(peer->WaitForCount(2, 10s)) << "the new open was not connected";
    const auto events = peer->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bytes[1], 0x3D);
    EXPECT_EQ(events[1].bytes[1], 0x3E);
    midiOutClose(again);
    midiOutClose(held);
    EXPECT_FALSE(Connected(peer->Client(), own[0], name)) << "ours once made again: removed at the last close";
}

TEST_F(JackClient, ASourceThatComesBackUnderItsNameIsRecordedFromAtTheNextOpen)
{
    // An input held open across the source's restart is lost (it says so); an input
    // opened after it is back, while the first is still open, hears it.
    Collected first, second;
    HMIDIIN held = nullptr, again = nullptr;
    ASSERT_EQ(midiInOpen(&held, uint32_t(in), Collect, reinterpret_cast<uintptr_t>(&first), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << midiLastErrorDetail();
    const std::string name = peer->OutName();
    peer->Close();
    peer = std::make_unique<RawPeer>("kvclient");
    ASSERT_TRUE(peer->Ok());
    int now = -1;
    for (int i = 0; i < 1000 && (now = miditest::FindInput(name)) < 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GE(now, 0);
    ASSERT_EQ(midiInOpen(&again, uint32_t(now), Collect, reinterpret_cast<uintptr_t>(&second), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << midiLastErrorDetail();
    midiInStart(again);
    peer->SendNote(64);
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard lock(second.mutex);
            if (!second.messages.empty()) break;
        }
        std::this_thread::sleep_for(10ms);
    }
    midiInClose(again);
    midiInClose(held);
    std::lock_guard lock(second.mutex);
    EXPECT_EQ(second.messages, (std::vector<uint32_t>{0x644090}));
}
