// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's load codes: each code's exact message (through the error seam), and what
// each failed load leaves in the song.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "document/smf.h"
#include "tests/document/smf_bytes.h"

namespace korvanel::test {
namespace {

// Feeds whole, cut and malformed byte sequences to the song loader and checks the result code, the
// reported message and the song afterwards. A table supplies the inputs, and the parameterised
// test runs each one against a song that already holds data, so that both keeping and replacing
// are visible. Whether the header was accepted decides which state is expected: the old song
// unchanged, or the file's header with the tracks completed before the failure. Separate tests
// cover the message lookup, reading without reporting, and huge announced sizes in a tiny file.
const char* const kMsgMThd = "ファイルヘッダマーク(MThd)が不正です.";
const char* const kMsgLength = "ファイルヘッダの長さが不正です.";
const char* const kMsgMTrk = "トラックヘッダマーク(MTrk)が不正です.";
const char* const kMsgEnd = "予期しないところでファイルエンドに達しました.";

// Note-on at delta 0, then its note-off at delta 0x60 (96). It has no end-of-track event, so each
// user appends kEndOfTrack.
const Bytes kNote = {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40};

// One input with its expected outcome. headerAccepted selects which half of the state checks runs;
// tracksHeld is compared only in the accepted half.
struct LoadCase {
    const char* name;
    Bytes bytes;
    int code;
    const char* message;  // nullptr: none
    bool headerAccepted;
    size_t tracksHeld;  // when accepted
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase. Failures then show the case name instead of a raw dump.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<LoadCase> LoadCases()
{
    // Announces one track, so whatever broken bytes a row appends hit the first track and nothing
    // is held.
    const Bytes h1 = Header(1, 1, 96);
    // Announces two tracks: rows add one whole track and then a broken second, which must leave
    // exactly one held.
    const Bytes h2 = Header(1, 2, 96);
    return {
        {"whole file", Header(0, 1, 96) + Track(kNote + kEndOfTrack), 0, nullptr, true, 1},
        {"no tracks announced", Header(0, 0, 0), 0, nullptr, true, 0},
        {"empty file", {}, 2, kMsgMThd, false, 0},
        {"three bytes of a mark", Text("MTh"), 2, kMsgMThd, false, 0},
        {"lower-case mark", Text("Mthd") + DWord(6) + Bytes(6, 0), 2, kMsgMThd, false, 0},
        {"a wrapping container", Text("RIFF") + DWord(40) + Text("RMIDdata") + Header(0, 1, 96), 2, kMsgMThd, false, 0},
        {"header length 7, the rest sound", Text("MThd") + DWord(7) + Bytes{0, 0, 0, 1, 0, 96, 0} + Track(kEndOfTrack),
         3, kMsgLength, false, 0},
        {"header length 0", Text("MThd") + DWord(0) + Track(kEndOfTrack), 3, kMsgLength, false, 0},
        {"cut inside the header length", Text("MThd") + Bytes{0, 0, 0}, 5, kMsgEnd, false, 0},
        {"cut inside the header fields", Text("MThd") + DWord(6) + Bytes{0, 1, 0}, 5, kMsgEnd, false, 0},
        {"cut inside the division", Text("MThd") + DWord(6) + Bytes{0, 1, 0, 1, 0}, 5, kMsgEnd, false, 0},
        {"file ends where a track begins", h1, 4, kMsgMTrk, true, 0},
        {"three announced, two held", Header(1, 3, 96) + Track(kEndOfTrack) + Track(kNote + kEndOfTrack), 4, kMsgMTrk,
         true, 2},
        {"part of a track mark", h1 + Text("MT"), 4, kMsgMTrk, true, 0},
        {"a chunk id that is not text", h1 + Bytes{'M', 'T', 'r', 0x01} + DWord(4) + kEndOfTrack, 4, kMsgMTrk, true, 0},
        {"zero bytes after a track", h2 + Track(kEndOfTrack) + Bytes(8, 0), 4, kMsgMTrk, true, 1},
        {"cut inside a track length", h1 + Text("MTrk") + Bytes{0, 0}, 5, kMsgEnd, true, 0},
        {"cut inside an event", h2 + Track(kEndOfTrack) + Cut(Track(kNote + kEndOfTrack), 3), 5, kMsgEnd, true, 1},
        {"cut inside a delta", h1 + TrackWithLength(10, {0x81}), 5, kMsgEnd, true, 0},
        {"cut after the status", h1 + TrackWithLength(10, {0x00, 0x90}), 5, kMsgEnd, true, 0},
        {"cut inside a meta count", h1 + TrackWithLength(10, {0x00, 0xFF, 0x01, 0x81}), 5, kMsgEnd, true, 0},
        {"meta count past the end", h1 + Track({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}), 5, kMsgEnd, true, 0},
        {"sysex count past the end", h1 + Track({0x00, 0xF0, 0x7F, 0x7E}), 5, kMsgEnd, true, 0},
        {"track length past the end", h1 + TrackWithLength(100, kEndOfTrack), 5, kMsgEnd, true, 0},
        {"foreign chunk longer than the file", h1 + Text("XFIH") + DWord(50) + Text("abc"), 5, kMsgEnd, true, 0},
        {"cut inside a foreign chunk's length", h1 + Text("XFIH") + Bytes{0, 0}, 5, kMsgEnd, true, 0},
    };
}

class LoadCodeTest : public ::testing::TestWithParam<LoadCase> {};

// A song that a load must either keep untouched or replace.
std::unique_ptr<CSong> PreviousSong()
{
    auto song = std::make_unique<CSong>();
    song->m_wFormat = 1;
    song->m_wTrackCount = 2;
    // No accepted header in the table has division 480, so a value left over from this song cannot
    // pass for a loaded one.
    song->m_wDivision = 480;
    song->SetDocSize(7000, 2000);
    for (int i = 0; i < 2; ++i) {
        auto track = std::make_unique<CMIDITrack>();
        track->m_lLength = 12;
        // The deltas 0 and 1 tell the two tracks apart. Neither ends in an end-of-track event, so
        // an old track surviving an accepted load fails the last check of the test.
        track->m_arrEvents.push_back(Event(i, 0x90, 0x40, {0x7F}));
        song->m_arrTracks.push_back(std::move(track));
    }
    return song;
}

TEST_P(LoadCodeTest, CodeMessageAndWhatIsLeft)
{
    const LoadCase& c = GetParam();
    auto song = PreviousSong();
    // Must exist before the load, or the message would be reported with nothing there to record
    // it.
    ErrorRecorder recorder;
    const LoadOutcome outcome = LoadSong(c.bytes, *song);

    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.headerAccepted, c.headerAccepted);
    if (c.message) {
        // Comparing the whole vector also proves that the message is reported once, not repeated.
        EXPECT_EQ(recorder.messages, std::vector<std::string>{c.message});
        EXPECT_STREQ(LoadCodeMessage(c.code), c.message);
    } else {
        EXPECT_TRUE(recorder.messages.empty());
    }
    EXPECT_EQ(song->GetDocSize(), (CSize{7000, 2000})) << "loading never changes the drawing extent";

    if (!c.headerAccepted) {
        auto previous = PreviousSong();
        EXPECT_EQ(song->m_wFormat, previous->m_wFormat);
        EXPECT_EQ(song->m_wTrackCount, previous->m_wTrackCount);
        EXPECT_EQ(song->m_wDivision, previous->m_wDivision);
        // Stops here on a wrong count, because the loop below indexes both tracks.
        ASSERT_EQ(song->m_arrTracks.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(song->m_arrTracks[i]->m_lLength, 12);
            EXPECT_EQ(song->m_arrTracks[i]->m_arrEvents, previous->m_arrTracks[i]->m_arrEvents);
        }
        // The checks below index the file's header bytes, which a rejected input may not have: the
        // empty file has none.
        return;
    }
    // Accepted: the file's header values, the tracks read completely before the failure.
    EXPECT_EQ(song->m_wFormat, c.bytes[9]);
    // Offset 11 is the low byte of the count: 4 bytes of mark, 4 of length, 2 of format, then the
    // count at 10 and 11. The announced count stays even when fewer tracks are held, as with three
    // announced and two held.
    EXPECT_EQ(song->m_wTrackCount, c.bytes[11]);
    EXPECT_EQ(song->m_wDivision, c.bytes[12] << 8 | c.bytes[13]);
    EXPECT_EQ(song->m_arrTracks.size(), c.tracksHeld);
    for (const auto& track : song->m_arrTracks) {
        // Calling back() on an empty vector is undefined, so the test must stop first.
        ASSERT_FALSE(track->m_arrEvents.empty());
        EXPECT_EQ(track->m_arrEvents.back(), Event(0, 0xFF, 0x2F)) << "a failing track leaves nothing behind";
    }
}

// Test names may hold only letters, digits and underscores, so "lower-case mark" becomes
// lower_case_mark. Names must remain distinct after this replacement.
INSTANTIATE_TEST_SUITE_P(Codes, LoadCodeTest, ::testing::ValuesIn(LoadCases()), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
    return name;
});

// Codes outside the known range, here 6 and -1, also give an empty string rather than a null
// pointer.
TEST(LoadCode, MessagesOfSuccessCodesAreEmpty)
{
    EXPECT_STREQ(LoadCodeMessage(kLoadHeaderOk), "");
    EXPECT_STREQ(LoadCodeMessage(kLoadTrackOk), "");
    EXPECT_STREQ(LoadCodeMessage(6), "");
    EXPECT_STREQ(LoadCodeMessage(-1), "");
}

// The same empty file makes LoadSong report a message; ReadSong only returns the code, which
// leaves reporting to its caller.
TEST(LoadCode, ReadSongItselfReportsNothing)
{
    CSong song;
    ErrorRecorder recorder;
    EXPECT_EQ(ReadSong(Bytes{}, song).code, kLoadBadHeaderMark);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(LoadCode, HugeCountInATinyFileEndsAtOnce)
{
    // A meta count of 0x0FFFFFFF and a track length of 0x7FFFFFFF in a 30-byte file:
    // nothing may be allocated or waited for on the strength of those numbers.
    const Bytes bytes = Header(0, 1, 96) + TrackWithLength(0x7FFFFFFF, {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
    // 14 header bytes, 8 of track mark and length, and 8 of body make exactly 30.
    ASSERT_LE(bytes.size(), 30u);
    CSong song;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadSong(bytes, song).code, kLoadUnexpectedEnd);
    // A generous bound: it is there to catch a loop driven by the announced sizes, not to measure
    // speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(song.m_arrTracks.empty());
}

}  // namespace
}  // namespace korvanel::test
