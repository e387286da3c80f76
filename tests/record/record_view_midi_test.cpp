// The program's record command end to end on the JACK server: the real frame and view
// (under Xvfb), the device layer's input and quilmo's MidiInCall and through output. A
// test client plays a phrase into the chosen input; the song is recorded, saved with
// File Save to "recorded.mid" and read back.
//
// Timing tolerance: 12 ms (two JACK periods of 5.3 ms and the 1 ms stamp rounding).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/ids.h"
#include "document/KorvanelDoc.h"
#include "document/file_io.h"
#include "document/smf.h"
#include "interfaces/quilmo.h"
#include "platform/midi.h"
#include "tests/gui/harness.h"
#include "tests/record/jack_peer.h"
#include "view/KorvanelView.h"

namespace {

using namespace std::chrono_literals;
using korvanel::test::Doc;
using korvanel::test::ProcessEvents;
using korvanel::test::SendCommand;
using korvanel::test::View;

struct Note {
    int atMs;
    std::vector<uint8_t> sent;
    std::vector<uint8_t> stored;
};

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

int FindInput(const std::string& name)
{
    for (uint32_t i = 0; i < midiInGetNumDevs(); ++i) {
        std::string n;
        if (midiInGetDevName(i, n) == MMSYSERR_NOERROR && n == name) return int(i);
    }
    return -1;
}

int FindOutput(const std::string& name)
{
    for (uint32_t i = 0; i < midiOutGetNumDevs(); ++i) {
        std::string n;
        if (midiOutGetDevName(i, n) == MMSYSERR_NOERROR && n == name) return int(i);
    }
    return -1;
}

std::vector<uint8_t> EventBytes(const CMIDIEvent& e)
{
    std::vector<uint8_t> bytes(2 + e.m_arrData.size());
    bytes[0] = e.m_bStatus;
    bytes[1] = e.m_bData1;
    for (size_t i = 0; i < e.m_arrData.size(); ++i) bytes[2 + i] = e.m_arrData[i];
    return bytes;
}

TEST(RecordView, RecordsWhatTheKeyboardPlaysPassesItOnAndSavesRecordedMid)
{
    ASSERT_TRUE(korvanel::test::StartApp());
    std::filesystem::current_path(korvanel::test::TempDir());
    korvanel::test::JackPeer peer("rec-view-" + std::to_string(getpid()));
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while ((FindInput(peer.OutPortName()) < 0 || FindOutput(peer.InPortName()) < 0) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    View()->m_nInDevNum = FindInput(peer.OutPortName());
    View()->m_bThrough = true;
    QuilmoSetOutputDevice(FindOutput(peer.InPortName()));
    ASSERT_GE(View()->m_nInDevNum, 0);

    wxTEST_DIALOG(SendCommand(ID_RECORD), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_EQ(View()->m_nRecState, 1);
    ASSERT_TRUE(peer.OnlyProgramConnected(peer.OutPortName())) << "the program did not take the test client's port";
    ProcessEvents(100ms);

    std::thread player([&] {
        const auto start = std::chrono::steady_clock::now();
        for (const Note& note : kPhrase) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(note.atMs));
            peer.Send(note.sent);
        }
    });
    ProcessEvents(std::chrono::milliseconds(kPhrase.back().atMs + 300));
    player.join();
    ProcessEvents(100ms);
    SendCommand(ID_RECORD);
    ASSERT_EQ(View()->m_nRecState, 0);
    SendCommand(wxID_SAVE);
    ProcessEvents();

    const auto heard = peer.Heard();
    ASSERT_EQ(heard.size(), kPhrase.size());
    for (size_t i = 0; i < kPhrase.size(); ++i) EXPECT_EQ(heard[i].bytes, kPhrase[i].stored) << "through " << i;

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(korvanel::ReadFileBytes("recorded.mid", bytes, error)) << error;
    EXPECT_FALSE(Doc()->IsModified());
    CSong song;
    ASSERT_EQ(korvanel::ReadSong(bytes, song).code, korvanel::kLoadHeaderOk);
    EXPECT_EQ(song.m_wFormat, 0);
    EXPECT_EQ(song.m_wTrackCount, 1);
    EXPECT_EQ(song.m_wDivision, 1024);
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    const auto& events = song.m_arrTracks[0]->m_arrEvents;
    ASSERT_EQ(events.size(), 3 + kPhrase.size() + 1);
    EXPECT_EQ(EventBytes(events[0]), (std::vector<uint8_t>{0xFF, 0x58, 0x04, 0x02, 0x18, 0x08}));
    EXPECT_EQ(EventBytes(events[1]), (std::vector<uint8_t>{0xFF, 0x59, 0x00, 0x00}));
    EXPECT_EQ(EventBytes(events[2]), (std::vector<uint8_t>{0xFF, 0x51, 0x0F, 0xA0, 0x00}));
    long at = 0, first = -1, worst = 0;
    for (size_t i = 0; i < kPhrase.size(); ++i) {
        at += events[3 + i].m_lDelta;
        if (first < 0) first = at;
        EXPECT_EQ(EventBytes(events[3 + i]), kPhrase[i].stored) << "message " << i;
        EXPECT_NEAR(at - first, kPhrase[i].atMs, 12) << "message " << i;
        worst = std::max(worst, std::labs(at - first - kPhrase[i].atMs));
    }
    std::printf("largest timing difference: %ld ms\n", worst);
    EXPECT_EQ(events.back().m_lDelta, 1);
    EXPECT_EQ(EventBytes(events.back()), (std::vector<uint8_t>{0xFF, 0x2F}));
}

}  // namespace
