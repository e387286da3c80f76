// SPDX-License-Identifier: GPL-3.0-or-later
// The program's record command end to end on the JACK server: the real frame and view
// (under Xvfb), the device layer's input and quilmo's MidiInCall and through output. A
// test client plays a phrase into the chosen input; the song is recorded, saved with
// File Save to "recorded.mid" and read back. The phrase is played on the server's frames
// (PhrasePeer), so the test thread's own delays do not count against the program.
//
// Timing tolerance: kRecordToleranceMs (recorded_phrase.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/KorvanelApp.h"
#include "resource/ids.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "interfaces/quilmo.h"
#include "tests/gui/harness.h"
#include "tests/record/click_take.h"
#include "tests/record/frame_peer.h"
#include "tests/record/recorded_phrase.h"
#include "tests/support/jack_peer.h"
#include "tests/support/midi_devices.h"
#include "view/KorvanelView.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Doc;
using korvanel::test::FindInput;
using korvanel::test::FindOutput;
using korvanel::test::Note;
using korvanel::test::ProcessEvents;
using korvanel::test::SendCommand;
using korvanel::test::View;

// Drives the record command through the running application with a JACK client as the keyboard.
// The first test sends this phrase from a second thread while the main thread pumps events, then
// compares what came back through the output and what the saved file holds with the same table.
// The second ends the client in mid-take and looks at the track left in the document. In the table
// the sent and stored bytes differ just where a note on has velocity 0, which becomes a note off.
// Times count from the first message, so that one stands at 0.
const std::vector<Note> kPhrase = {
    {0, {0xC0, 0x13}, {0xC0, 0x13}},
    {250, {0x90, 0x3C, 0x64}, {0x90, 0x3C, 0x64}},
    {500, {0x90, 0x3C, 0x00}, {0x80, 0x3C, 0x00}},
    {520, {0x90, 0x3E, 0x50}, {0x90, 0x3E, 0x50}},
    {900, {0xB0, 0x01, 0x40}, {0xB0, 0x01, 0x40}},
    {1100, {0x80, 0x3E, 0x10}, {0x80, 0x3E, 0x10}},
    {1300, {0xE0, 0x7F, 0x7F}, {0xE0, 0x7F, 0x7F}},
    {1600, {0x90, 0x40, 0x30}, {0x90, 0x40, 0x30}},
    {2000, {0x90, 0x40, 0x00}, {0x80, 0x40, 0x00}},
};

TEST(RecordView, RecordsWhatTheKeyboardPlaysPassesItOnAndSavesRecordedMid)
{
    ASSERT_TRUE(korvanel::test::StartApp());
    std::filesystem::current_path(korvanel::test::TempDir());
    korvanel::test::PhrasePeer peer("rec-view-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s);
    ASSERT_GE(FindInput(peer.OutPortName()), 0);
    korvanel::test::App().Devices().ChooseInput({FindInput(peer.OutPortName()), peer.OutPortName()});
    View()->m_bThrough = true;
    QuilmoSetOutputDevice(FindOutput(peer.InPortName()));

    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(View()->m_nRecState, 1);
    ASSERT_TRUE(peer.OnlyProgramConnected(peer.OutPortName())) << "the program did not take the test client's port";
    ProcessEvents(100ms);

    peer.Start(kPhrase);
    ProcessEvents(std::chrono::milliseconds(kPhrase.back().atMs + 300));
    const auto played = peer.Finish();
    ProcessEvents(100ms);
    SendCommand(ID_RECORD);
    ASSERT_EQ(View()->m_nRecState, 0);
    SendCommand(wxID_SAVE);
    ProcessEvents();

    ASSERT_NO_FATAL_FAILURE(korvanel::test::ExpectPassedOn(peer.Heard(), kPhrase));

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes("recorded.mid", bytes, error)) << error;
    EXPECT_FALSE(Doc()->IsModified());
    long recorded = 0;
    korvanel::test::ExpectRecordedPhrase(bytes, played, recorded);
}

TEST(RecordView, AnInputThatGoesAwayStopsTheTakeSaysWhyAndKeepsIt)
{
    ASSERT_TRUE(korvanel::test::StartApp());
    auto peer = std::make_unique<korvanel::test::JackPeer>("rec-gone-" + std::to_string(getpid()));
    ASSERT_TRUE(peer->Ok()) << peer->Error();
    korvanel::test::WaitForDevices(peer->OutPortName(), peer->InPortName(), 5s);
    const std::string name = peer->OutPortName();
    ASSERT_GE(FindInput(name), 0);
    korvanel::test::App().Devices().ChooseInput({FindInput(name), name});
    View()->m_bThrough = false;
    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(View()->m_nRecState, 1);
    ProcessEvents(100ms);
    peer->Send({0x90, 0x3C, 0x64});
    peer->Send({0x80, 0x3C, 0x00});
    ProcessEvents(300ms);
    peer.reset();  // the keyboard's program ends mid-take
    auto untilStopped = [] {
        for (int i = 0; i < 300 && View()->m_nRecState == 1; ++i) ProcessEvents(10ms);
    };
    // Said in Japanese, as every box of the window.
    wxTEST_DIALOG(untilStopped(),
                  korvanel::test::ExpectErrorBox("録音を止めました: MIDI入力 \"" + name +
                                                 "\" が見つかりません。 ここまでの録音は残っています。"));
    EXPECT_EQ(View()->m_nRecState, 0);
    ASSERT_FALSE(Doc()->m_arrTracks.empty());
    int notes = 0;
    for (const auto& e : Doc()->m_arrTracks.back()->m_arrEvents)
        if ((e.m_bStatus & 0xF0) == 0x90) ++notes;
    EXPECT_EQ(notes, 1) << "the take is kept";
    EXPECT_TRUE(Doc()->IsModified());
}

// An output whose program ends and starts again under the same port name, after a take
// passed through to it, is played to again: the next play connects it again, and so does
// the next take's through.
TEST(RecordView, AnOutputThatComesBackUnderItsNameIsPlayedAndPassedOnToAgain)
{
    ASSERT_TRUE(korvanel::test::StartApp());
    std::filesystem::current_path(korvanel::test::TempDir());
    korvanel::test::JackPeer keys("rec-keys-" + std::to_string(getpid()));
    const std::string synthName = "rec-synth-" + std::to_string(getpid());
    auto synth = std::make_unique<korvanel::test::JackPeer>(synthName);
    ASSERT_TRUE(keys.Ok() && synth->Ok()) << keys.Error() << synth->Error();
    korvanel::test::WaitForDevices(keys.OutPortName(), synth->InPortName(), 5s);
    korvanel::test::App().Devices().ChooseInput({FindInput(keys.OutPortName()), keys.OutPortName()});
    korvanel::test::App().Devices().ChooseOutput({FindOutput(synth->InPortName()), synth->InPortName()});
    QuilmoSetOutputDevice(-1);
    MIDIOutDirectClose(0x30000);  // as a change in the MIDI settings does
    View()->m_bThrough = true;

    const auto take = [&](uint8_t key) {
        wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
        ASSERT_EQ(View()->m_nRecState, 1);
        ProcessEvents(100ms);
        keys.Send({0x90, key, 0x64});
        ProcessEvents(200ms);
        keys.Send({0x80, key, 0x00});
        ProcessEvents(200ms);
        SendCommand(ID_RECORD);
        ASSERT_EQ(View()->m_nRecState, 0);
    };
    const auto heardNote = [](korvanel::test::JackPeer& peer, uint8_t key) {
        for (const auto& m : peer.Heard())
            if (m.bytes == std::vector<uint8_t>{0x90, key, 0x64}) return true;
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(take(0x3C));
    EXPECT_TRUE(heardNote(*synth, 0x3C)) << "passed on during the take";

    synth.reset();  // the output's program ends ...
    ProcessEvents(200ms);
    synth = std::make_unique<korvanel::test::JackPeer>(synthName);  // ... and starts again
    ASSERT_TRUE(synth->Ok()) << synth->Error();
    korvanel::test::WaitForDevices(keys.OutPortName(), synth->InPortName(), 5s);

    SendCommand(ID_PLAY);
    for (int i = 0; i < 300 && View()->m_bPlaying; ++i) ProcessEvents(10ms);
    ProcessEvents(100ms);
    EXPECT_TRUE(heardNote(*synth, 0x3C)) << "the take plays on the output that came back";
    Doc()->Modify(false);  // the next take would ask to save this one first

    ASSERT_NO_FATAL_FAILURE(take(0x3E));
    EXPECT_TRUE(heardNote(*synth, 0x3E)) << "and the next take is passed on to it";
    Doc()->Modify(false);
}

// Recording to the click in the window: the rhythm machine's values (tempo 100, the
// waltz, channel 10) click on the output the through shares; a peer plays on the beats
// of the click it hears, at their frames, and each note lies on its beat of the take.
TEST(RecordView, ATakeToTheClickHasItsNotesOnTheBeatsOfItsBars)
{
    ASSERT_TRUE(korvanel::test::StartApp());
    std::filesystem::current_path(korvanel::test::TempDir());
    korvanel::test::FramePeer peer("rec-view-click-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << "no JACK server";
    ASSERT_TRUE(korvanel::test::WaitForDevices(peer.OutPortName(), peer.InPortName(), 5s));
    korvanel::test::App().Devices().ChooseInput({FindInput(peer.OutPortName()), peer.OutPortName()});
    QuilmoSetOutputDevice(FindOutput(peer.InPortName()));
    MIDIOutDirectClose(0x30000);  // the next open takes that output
    const auto beatFrames = uint32_t(0.6 * peer.Rate() + 0.5);
    CKorvanelView* view = View();
    view->m_bThrough = true;
    view->m_bClickRecord = true;
    view->m_strTempo = "100";
    view->m_strRhythm = "2:ワルツ";
    view->m_strCh1 = view->m_strCh2 = "10";
    view->m_strPitch1 = "76";
    view->m_strPitch2 = "77";

    // Counted by the peer from the first click it hears, handed over before the take.
    const int notes = 4;
    const auto played = korvanel::test::NotesOnBeats(0, beatFrames, 3, notes);
    peer.PlayAfterFirstHeard(played);
    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(view->m_nRecState, 1);
    for (int i = 0; i < 2000 && peer.Heard().empty(); ++i) ProcessEvents(5ms);
    ASSERT_FALSE(peer.Heard().empty()) << "no click arrived";
    ASSERT_EQ(peer.Heard().front().bytes[0], 0x99);
    // Everything played and passed back by the through (so in the take too); the bound
    // only keeps a broken run from hanging.
    for (int i = 0; i < 12000 && peer.Echoed() < played.size(); ++i) ProcessEvents(5ms);
    ASSERT_EQ(peer.Played(), played.size());
    EXPECT_EQ(peer.Late(), 0u) << "the peer played after its frames";
    const auto heard = peer.Heard();
    SendCommand(ID_RECORD);
    ASSERT_EQ(view->m_nRecState, 0);
    view->m_bClickRecord = false;

    std::vector<korvanel::test::FrameEvent> clicks;
    for (const auto& e : heard)
        if (e.bytes[0] == 0x99) clicks.push_back(e);
    ASSERT_GE(clicks.size(), size_t(3 + notes));
    korvanel::test::ExpectClicksOnBeats(clicks, beatFrames, 3, 76, 77, int32_t(peer.Rate() / 100));
    EXPECT_EQ(heard.size() - clicks.size(), size_t(2 + notes)) << "the through's notes on the same output";
    const korvanel::test::Take take = korvanel::test::TakeOf(*Doc());
    EXPECT_EQ(take.division, 480);
    EXPECT_EQ(take.tempo, 600'000u);
    EXPECT_EQ(take.beatsPerBar, 3);
    korvanel::test::ExpectNotesOnBeats(take, played.size(), notes, 600'000, 10'000);
    QuilmoSetOutputDevice(-1);
    MIDIOutDirectClose(0x30000);
}

}  // namespace
