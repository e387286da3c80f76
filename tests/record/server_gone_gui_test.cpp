// SPDX-License-Identifier: GPL-3.0-or-later
// The window when a source's client or the JACK server goes away: a take whose source
// closes its client stops with its box; playback on the built-in synthesizer stops with
// a box when the server dies, and plays again, in the same process, on a server started
// anew under the same name. Each test runs in a process of its own with a JACK server
// of its own (the dummy back end).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/KorvanelApp.h"
#include "app/MainFrame.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "interfaces/quilmo.h"
#include "tests/gui/harness.h"
#include "tests/record/own_jack_server.h"
#include "tests/support/midi_devices.h"
#include "view/KorvanelView.h"

namespace {

using namespace std::chrono_literals;
using namespace korvanel::test;

template <class Pred>
bool ProcessUntil(Pred pred, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!pred() && std::chrono::steady_clock::now() < until) ProcessEvents(10ms);
    return pred();
}

class ServerGoneGui : public testing::Test {
protected:
    void SetUp() override
    {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        // Before the program meets any server: ours, by a name only this process uses.
        setenv("JACK_DEFAULT_SERVER", ("korvanel-gone-gui-" + std::to_string(getpid())).c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("KORVANEL_MIDI_API", "jack", 1);
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_TRUE(StartApp());
        std::filesystem::current_path(TempDir());
    }
    void StartServer()
    {
        jackd = std::make_unique<Server>(DummyServerArgs());
        ASSERT_TRUE(jackd->Started());
        ++servers;
        const std::string name = "kvgui-" + std::to_string(getpid()) + "-" + std::to_string(servers);
        ASSERT_TRUE(WaitFor(
            [&] {
                peer = std::make_unique<Peer>(name);
                if (peer->Ok()) return true;
                peer.reset();
                return false;
            },
            10s))
            << "the test's JACK server did not start (JACK allows only a few servers at once)";
    }
    void TearDown() override
    {
        if (View() && View()->m_bPlaying) PostCommand(ID_PLAY);
        ProcessEvents(50ms);
    }

    std::unique_ptr<Server> jackd;
    std::unique_ptr<Peer> peer;  // the previous server's is kept (never closed)
    std::vector<std::unique_ptr<Peer>> oldPeers;
    int servers = 0;
};

}  // namespace

TEST_F(ServerGoneGui, ASourceThatClosesItsClientStopsTheTakeWithItsBox)
{
    const std::string name = peer->OutName();
    ASSERT_TRUE(WaitForDevices(name, peer->InName(), 5s));
    App().Devices().ChooseInput({FindInput(name), name});
    View()->m_bThrough = false;
    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(View()->m_nRecState, 1);
    // The note is in the take before its source goes: a loaded machine can take far
    // longer than any fixed pause to pass it on (the title shows each stored message).
    peer->Send();
    ASSERT_TRUE(
        ProcessUntil([] { return Frame()->GetTitle().utf8_string().find(" - 90 3c 64") != std::string::npos; }, 10s))
        << "the note sent was not recorded";
    peer->Close();  // its program ends without unregistering its ports
    wxTEST_DIALOG(ProcessUntil([] { return View()->m_nRecState != 1; }, 10s),
                  ExpectErrorBox("録音を止めました: MIDI入力 \"" + name +
                                 "\" が見つかりません。 ここまでの録音は残っています。"));
    EXPECT_EQ(View()->m_nRecState, 0);
    ASSERT_FALSE(Doc()->m_arrTracks.empty());
    int notes = 0;
    for (const auto& e : Doc()->m_arrTracks.back()->m_arrEvents)
        if ((e.m_bStatus & 0xF0) == 0x90) ++notes;
    EXPECT_EQ(notes, 1) << "the take is kept";
}

TEST_F(ServerGoneGui, TheSynthesizerStopsWithABoxWhenItsServerDiesAndPlaysOnTheNextOne)
{
    QuilmoSetOutputDevice(0);
    std::vector<int> notes(40, 60);  // 20 s
    ASSERT_TRUE(OpenFile(WriteTempFile("long.mid", MakeSong(480, {notes}))));
    PostCommand(ID_PLAY);
    ASSERT_TRUE(View()->m_bPlaying);
    // Kept to the end: a client that is never closed must outlive its server's threads.
    AudioListener firstEar("kvgui-ear-" + std::to_string(getpid()), false);
    ASSERT_TRUE(firstEar.Ok());
    ASSERT_TRUE(WaitFor([&] { return firstEar.PortExists("Korvanel synth:left"); }, 5s));
    ProcessEvents(500ms);
    ASSERT_TRUE(jackd->Stop());
    oldPeers.push_back(std::move(peer));
    wxTEST_DIALOG(ProcessUntil([] { return !View()->m_bPlaying; }, 10s),
                  ExpectErrorBox("演奏を止めました: JACK サーバが止まりました。"));
    EXPECT_FALSE(View()->m_bPlaying) << "the cursor stops with the playback";

    // The server comes back under its name: the next play makes the synthesizer's
    // client anew, and it is heard.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    AudioListener ear("kvgui-ear2-" + std::to_string(getpid()), false);
    ASSERT_TRUE(ear.Ok());
    PostCommand(ID_PLAY);
    ASSERT_TRUE(View()->m_bPlaying) << "play refused on the new server";
    ASSERT_TRUE(WaitFor([&] { return ear.PortExists("Korvanel synth:left"); }, 5s)) << "no synthesizer client";
    ASSERT_TRUE(ear.Connect("Korvanel synth:left"));
    EXPECT_TRUE(ProcessUntil([&] { return ear.Loudest() > 0.01f; }, 5s)) << "the synthesizer is not heard";
    EXPECT_TRUE(View()->m_bPlaying);
    PostCommand(ID_PLAY);
    EXPECT_FALSE(View()->m_bPlaying);
}
