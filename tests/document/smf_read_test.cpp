// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's decoding: events by status (running status, system exclusive, meta,
// unrecognised), variable-length quantities, header fields, track ends, foreign chunks.
#include <gtest/gtest.h>

#include "document/smf.h"
#include "document/smf_reader.h"
#include "tests/document/smf_bytes.h"

namespace korvanel::test {
namespace {

// Loads one track (format 0) whose body is given; the load must be whole.
std::vector<CMIDIEvent> EventsOf(const Bytes& body)
{
    CSong song;
    const LoadOutcome outcome = ReadSong(Header(0, 1, 96) + Track(body), song);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions work only in functions
    // returning void.
    EXPECT_EQ(outcome.code, kLoadHeaderOk);
    // An empty result avoids indexing a missing track and makes the caller's size check fail
    // instead.
    if (song.m_arrTracks.size() != 1) return {};
    return song.m_arrTracks[0]->m_arrEvents;
}

// A track body, delta times included, and the events it must decode to, in order. The body needs
// no end-of-track event, since the track length ends the reading.
struct EventCase {
    const char* name;
    Bytes body;
    std::vector<CMIDIEvent> events;
};

void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parentheses matter: they ask for n copies of b, while braces would mean a list of two
// elements.
Bytes Repeat(uint8_t b, size_t n)
{
    return Bytes(n, b);
}

// Event takes the delta, the status, the first data byte and then the remaining data. Statuses
// 0xC0 to 0xDF have one data byte and the other channel statuses two, so 90 3C 64 gives 0x3C and
// {0x64}. System exclusive differs: all its bytes are in the data, and the first is also copied
// into the data byte field.
std::vector<EventCase> EventCases()
{
    const Bytes text200 = Repeat('t', 200);
    // The text is too long to write as a list, so it is assigned separately. Its count in the file
    // is 81 48: 1 * 128 + 72 = 200.
    CMIDIEvent textEvent = Event(0, 0xFF, 0x01);
    textEvent.m_arrData.assign(text200.data(), text200.size());
    // In 00 90 3C 64 00 3E 64 the second event starts with 3E, whose bit 7 is clear, so status 90
    // is reused. Meta and system exclusive events leave that stored status alone. With none
    // stored, the byte itself becomes the status: 3E 64 02 'a' 'b' is status 3E, data byte 64,
    // count 2 and two bytes of data. Deltas are kept signed, so 8F FF FF FF 7F, which is
    // 0xFFFFFFFF, becomes -1.
    return {
        {"note on", {0x00, 0x90, 0x3C, 0x64}, {Event(0, 0x90, 0x3C, {0x64})}},
        {"program change", {0x00, 0xC0, 0x05}, {Event(0, 0xC0, 0x05)}},
        {"channel pressure", {0x10, 0xDF, 0x7F}, {Event(16, 0xDF, 0x7F)}},
        {"pitch bend", {0x00, 0xE3, 0x00, 0x40}, {Event(0, 0xE3, 0x00, {0x40})}},
        {"poly pressure and control",
         {0x00, 0xA0, 0x3C, 0x10, 0x00, 0xBF, 0x07, 0x64},
         {Event(0, 0xA0, 0x3C, {0x10}), Event(0, 0xBF, 0x07, {0x64})}},
        {"end of track", {0x00, 0xFF, 0x2F, 0x00}, {Event(0, 0xFF, 0x2F)}},
        {"tempo", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {Event(0, 0xFF, 0x51, {0x07, 0xA1, 0x20})}},
        {"text of 200 bytes", Bytes{0x00, 0xFF, 0x01, 0x81, 0x48} + text200, {textEvent}},
        {"running status, two note-ons",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64},
         {Event(0, 0x90, 0x3C, {0x64}), Event(0, 0x90, 0x3E, {0x64})}},
        {"running status with one data byte",
         {0x00, 0xC1, 0x05, 0x20, 0x06, 0x00, 0x07},
         {Event(0, 0xC1, 0x05), Event(32, 0xC1, 0x06), Event(0, 0xC1, 0x07)}},
        {"a new status replaces the running one",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0xB0, 0x07, 0x64, 0x00, 0x0A, 0x40},
         {Event(0, 0x90, 0x3C, {0x64}), Event(0, 0xB0, 0x07, {0x64}), Event(0, 0xB0, 0x0A, {0x40})}},
        {"running status across a meta event",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x3E, 0x64},
         {Event(0, 0x90, 0x3C, {0x64}), Event(0, 0xFF, 0x01, {'x'}), Event(0, 0x90, 0x3E, {0x64})}},
        {"running status across system exclusive",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0x3E, 0x64},
         {Event(0, 0x90, 0x3C, {0x64}), Event(0, 0xF0, 0x7E, {0x7E, 0x7F, 0xF7}), Event(0, 0x90, 0x3E, {0x64})}},
        {"a data byte with no running status", {0x00, 0x3E, 0x64, 0x02, 'a', 'b'}, {Event(0, 0x3E, 0x64, {'a', 'b'})}},
        {"no running status after meta alone",
         {0x00, 0xFF, 0x03, 0x00, 0x00, 0x3E, 0x64, 0x00},
         {Event(0, 0xFF, 0x03), Event(0, 0x3E, 0x64)}},
        {"system exclusive: the count follows F0",
         {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
         {Event(0, 0xF0, 0x7E, {0x7E, 0x7F, 0x09, 0x01, 0xF7})}},
        {"system exclusive continuation F7", {0x00, 0xF7, 0x02, 0x43, 0xF7}, {Event(0, 0xF7, 0x43, {0x43, 0xF7})}},
        {"empty system exclusive", {0x00, 0xF0, 0x00}, {Event(0, 0xF0, 0x00)}},
        {"other system status: kind byte and count",
         {0x00, 0xF4, 0x00, 0x02, 0x11, 0x22, 0x00, 0xF1, 0x7F, 0x00},
         {Event(0, 0xF4, 0x00, {0x11, 0x22}), Event(0, 0xF1, 0x7F)}},
        {"events after end of track are read",
         {0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x64},
         {Event(0, 0xFF, 0x2F), Event(0, 0x90, 0x3C, {0x64})}},
        {"five-byte delta that reads as negative", {0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x01}, {Event(-1, 0xC0, 0x01)}},
        {"padded delta", {0x80, 0x80, 0x81, 0x00, 0xC0, 0x01}, {Event(128, 0xC0, 0x01)}},
    };
}

class EventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventTest, Decodes)
{
    const EventCase& c = GetParam();
    const std::vector<CMIDIEvent> got = EventsOf(c.body);
    // The loop indexes both vectors by the same i, so a difference in size must end the test here.
    ASSERT_EQ(got.size(), c.events.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.events[i]) << "event " << i << ": " << Describe(got[i]);
}

INSTANTIATE_TEST_SUITE_P(Events, EventTest, ::testing::ValuesIn(EventCases()), [](const auto& info) {
    std::string name;
    // The cast keeps the argument within the range isalnum accepts where char is signed.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// If status 90 carried over from the first track, 3E 64 would become a note-on and the last 00 a
// delta with no event after it, so the load would fail. Starting afresh, the bytes are status 3E,
// data byte 64 and count 0.
TEST(RunningStatus, StartsAfreshInEveryTrack)
{
    CSong song;
    const Bytes bytes = Header(1, 2, 96) + Track({0x00, 0x90, 0x3C, 0x64}) + Track({0x00, 0x3E, 0x64, 0x00});
    ASSERT_EQ(ReadSong(bytes, song).code, kLoadHeaderOk);
    ASSERT_EQ(song.m_arrTracks.size(), 2u);
    EXPECT_EQ(song.m_arrTracks[1]->m_arrEvents, (std::vector<CMIDIEvent>{Event(0, 0x3E, 0x64)}));
}

// An encoded quantity and the 32-bit value it must give.
struct VarLenCase {
    Bytes bytes;
    uint32_t value;
};

// Each byte adds its low seven bits after the value so far is shifted left by seven, and a clear
// bit 7 ends the quantity. C0 00 is thus 0x40 shifted by 7, or 0x2000. Length is not limited, so a
// sixth byte pushes the earliest bits out of the 32.
TEST(VarLen, ReadsAnyNumberOfBytesInto32Bits)
{
    const VarLenCase cases[] = {
        {{0x00}, 0},
        {{0x7F}, 0x7F},
        {{0x81, 0x00}, 0x80},
        {{0xC0, 0x00}, 0x2000},
        {{0xFF, 0x7F}, 0x3FFF},
        {{0x81, 0x80, 0x00}, 0x4000},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
        {{0x81, 0x80, 0x80, 0x80, 0x00}, 0x10000000},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF},
        {{0x80, 0x80, 0x80, 0x00}, 0},              // padded: still read
        {{0x81, 0x80, 0x80, 0x80, 0x80, 0x00}, 0},  // bits above 32 shift out
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF},
    };
    for (const VarLenCase& c : cases) {
        CSong song;
        // The extra byte gives the reader something to overrun into, so that the position check
        // means something.
        const Bytes bytes = c.bytes + Bytes{0x55};
        CSmfReader reader(bytes, song);
        // No case expects 12345, so a result of 0 must have been written by the reader.
        uint32_t value = 12345;
        ASSERT_TRUE(reader.ReadVarLen(value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.Position(), c.bytes.size()) << "stops after the byte with bit 7 clear";
        // No track length has been read, so the counter starts at 0 and goes below it: two bytes
        // give -2. The cast comes before the minus because negating the unsigned size would wrap.
        EXPECT_EQ(reader.Remain(), -int64_t(c.bytes.size())) << "every byte is counted off";
    }
    CSong song;
    // Both bytes have bit 7 set, so the quantity is still open when the data ends.
    const Bytes cut = {0x81, 0x80};
    CSmfReader reader(cut, song);
    uint32_t value;
    EXPECT_FALSE(reader.ReadVarLen(value));
}

// A format field of 01 02 gives 2 and a count field of 01 00 gives 0, as the high bytes are
// dropped. The division keeps both bytes: 80 60 is 32864, not a negative number.
TEST(Header, OnlyLowBytesOfFormatAndCountDivisionUnsigned)
{
    struct {
        Bytes fields;
        uint16_t format, tracks, division;
    } cases[] = {
        {{0x00, 0x01, 0x00, 0x02, 0x01, 0xE0}, 1, 2, 480},
        {{0x00, 0x00, 0x00, 0x00, 0x80, 0x60}, 0, 0, 128 * 256 + 96},
        {{0x01, 0x02, 0x01, 0x00, 0xFF, 0xFF}, 2, 0, 0xFFFF},
        {{0xFF, 0x00, 0xFF, 0x00, 0xE7, 0x28}, 0, 0, 0xE728},
    };
    for (const auto& c : cases) {
        CSong song;
        // Only acceptance is checked, not the code: the first case announces two tracks and
        // supplies none, so its load fails after the header.
        ASSERT_TRUE(ReadSong(Text("MThd") + DWord(6) + c.fields, song).headerAccepted);
        EXPECT_EQ(song.m_wFormat, c.format);
        EXPECT_EQ(song.m_wTrackCount, c.tracks);
        EXPECT_EQ(song.m_wDivision, c.division);
    }
    // Track count field 01 05: five tracks are looked for.
    CSong song;
    // Taken whole, the count would be 261, and the load would fail on looking for a sixth track.
    // Success with five shows that only the low byte counts.
    Bytes bytes = Text("MThd") + DWord(6) + Bytes{0x00, 0x01, 0x01, 0x05, 0x00, 0x60};
    for (int i = 0; i < 5; ++i) bytes = bytes + Track(kEndOfTrack);
    ASSERT_EQ(ReadSong(bytes, song).code, kLoadHeaderOk);
    EXPECT_EQ(song.m_wTrackCount, 5);
    EXPECT_EQ(song.m_arrTracks.size(), 5u);
}

TEST(TrackEnd, ZeroOrNegativeLengthGivesNoEvents)
{
    // Read as signed 32-bit numbers, the last two are -1 and the lowest possible value. Taken as
    // unsigned they would run far past the end of the file.
    for (uint32_t length : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        CSong song;
        // The next chunk is looked for right after the length field.
        const Bytes bytes = Header(1, 2, 96) + TrackWithLength(length, {}) + Track(kEndOfTrack);
        ASSERT_EQ(ReadSong(bytes, song).code, kLoadHeaderOk) << length;
        ASSERT_EQ(song.m_arrTracks.size(), 2u);
        EXPECT_TRUE(song.m_arrTracks[0]->m_arrEvents.empty());
        // The length is stored as read, even when it is negative and no event was taken.
        EXPECT_EQ(song.m_arrTracks[0]->m_lLength, static_cast<int32_t>(length));
        EXPECT_EQ(song.m_arrTracks[1]->m_arrEvents.size(), 1u);
    }
}

TEST(TrackEnd, AnEventIsReadWholePastTheAnnouncedEnd)
{
    CSong song;
    // The remaining length is tested between events, not inside one. The delta takes the 1 down to
    // 0, and the three bytes of the note-on take it to -3.
    ASSERT_EQ(ReadSong(Header(0, 1, 96) + TrackWithLength(1, {0x00, 0x90, 0x3C, 0x64}), song).code, kLoadHeaderOk);
    ASSERT_EQ(song.m_arrTracks.size(), 1u);
    EXPECT_EQ(song.m_arrTracks[0]->m_arrEvents, (std::vector<CMIDIEvent>{Event(0, 0x90, 0x3C, {0x64})}));
    EXPECT_EQ(song.m_arrTracks[0]->m_lLength, 1);
    EXPECT_EQ(song.m_lRemain, -3) << "the counter keeps its last value";

    // The next chunk is looked for right after that event, which as a rule is no chunk.
    CSong cut;
    const Bytes bytes =
        Header(1, 2, 96) + TrackWithLength(2, {0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x40}) + Track(kEndOfTrack);
    // Length 2 is used up within the first four-byte event. The search for a chunk then starts at
    // 00 80 3C 40, which is no chunk mark.
    EXPECT_EQ(ReadSong(bytes, cut).code, kLoadBadTrackMark);
    // The first track was completed before the failure, so it stays in the song.
    ASSERT_EQ(cut.m_arrTracks.size(), 1u);
    EXPECT_EQ(cut.m_arrTracks[0]->m_arrEvents.size(), 1u);
}

// The two stray bytes and the text would give a bad track mark if the reader looked for another
// chunk after reaching the announced count.
TEST(TrackEnd, NothingAfterTheAnnouncedTracksIsRead)
{
    CSong song;
    const Bytes bytes = Header(0, 1, 96) + Track(kEndOfTrack) + Bytes{0x00, 0x2A} + Text("garbage");
    EXPECT_EQ(ReadSong(bytes, song).code, kLoadHeaderOk);
    EXPECT_EQ(song.m_arrTracks.size(), 1u);
}

TEST(ForeignChunk, IsSkippedAndDoesNotCountAsATrack)
{
    CSong song;
    // Three foreign chunks of lengths 3, 0 and 1 stand before and between the tracks. A second
    // MThd is skipped like the others. A wrong skip would put the next mark out of step and fail
    // the load.
    const Bytes bytes = Header(1, 2, 96) + Text("XFIH") + DWord(3) + Text("abc") + Track({0x00, 0xC0, 0x01}) +
                        Text("junk") + DWord(0) + Text("MThd") + DWord(1) + Bytes{0} + Track(kEndOfTrack);
    ASSERT_EQ(ReadSong(bytes, song).code, kLoadHeaderOk);
    ASSERT_EQ(song.m_arrTracks.size(), 2u);
    EXPECT_EQ(song.m_arrTracks[0]->m_arrEvents, (std::vector<CMIDIEvent>{Event(0, 0xC0, 0x01)}));
    EXPECT_EQ(song.m_arrTracks[1]->m_arrEvents, (std::vector<CMIDIEvent>{Event(0, 0xFF, 0x2F)}));
}

TEST(Song, FreshRecordsAndFileNew)
{
    const CMIDITrack track;
    EXPECT_EQ(track.m_lLength, 0);
    EXPECT_TRUE(track.m_arrEvents.empty());
    const CMIDIEvent event;
    EXPECT_EQ(event, Event(0, 0, 0));

    CSong song;
    EXPECT_EQ(song.GetDocSize(), (CSize{5500, 1800}));
    // Loading first gives the reset something to clear: format 1, one track and division 480.
    ASSERT_EQ(ReadSong(Header(1, 1, 480) + Track(kEndOfTrack), song).code, kLoadHeaderOk);
    // Differs from the default extent checked above, so the last check can tell keeping the size
    // from restoring the default.
    song.SetDocSize(9000, 100);
    song.ResetSong();
    EXPECT_EQ(song.m_wFormat, 0);
    EXPECT_EQ(song.m_wTrackCount, 0);
    EXPECT_EQ(song.m_wDivision, 0);
    EXPECT_EQ(song.m_lRemain, 0);
    EXPECT_TRUE(song.m_arrTracks.empty());
    EXPECT_EQ(song.GetDocSize(), (CSize{9000, 100}));
}

}  // namespace
}  // namespace korvanel::test

namespace korvanel::test {
namespace {

// The event arrays within a memory budget: a song that fits loads whole, its array grown
// past a short first reservation; one that does not fit ends with std::bad_alloc (which
// callers tell as "not enough memory"); a structural error met before the budget runs
// out is told as itself. The budget here is made up, so no limit of the machine counts.
TEST(MemoryBudget, EventsAreReadAsFarAsTheBudgetGoes)
{
    // 20000 note-ons of 4 bytes: 480 000 bytes of events; a 512 KiB room gives a first
    // reservation of a quarter of it.
    Bytes body;
    for (int i = 0; i < 20000; ++i) body.insert(body.end(), {0x00, 0x90, 0x3C, 0x40});
    // The end-of-track event makes 20001 events, the number used for the budgets and the expected
    // size.
    const Bytes song = Header(0, 1, 96) + Track(body + kEndOfTrack);
    // The file stops right after a huge meta count, within a track announced as nearly 2 GB. The
    // missing bytes must be noticed before memory is asked for, or the small room would give
    // std::bad_alloc instead.
    const Bytes cutFirst =
        Header(0, 1, 96) + TrackWithLength(0x7FFFFFF0, {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
    // The count 81 80 80 00 is 1 shifted left by 21, or 2097152 bytes. That is twice the 1 MiB
    // room of one case and a quarter of the 8 MiB room of the other.
    const Bytes bigText =
        Header(0, 1, 96) + Track(Bytes{0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x00} + Bytes(1 << 21, 'x'));
    const size_t eventBytes = 20001 * sizeof(CMIDIEvent);
    const struct {
        const char* what;
        // A reference, so the large files are not copied into the table; they must outlive it.
        const Bytes& file;
        size_t room;
        int code;  // -1: std::bad_alloc
        // Zero also means that no track is added to the song.
        size_t events;
    } cases[] = {
        {"fits: grown past the first reservation", song, eventBytes * 3, kLoadTrackOk, 20001},
        {"does not fit", song, eventBytes / 2, -1, 0},
        {"a structural error at the first event of a track of 2 GB, with 4 KiB of room", cutFirst, 4096,
         kLoadUnexpectedEnd, 0},
        {"an event's own bytes that do not fit", bigText, size_t(1) << 20, -1, 0},
        {"an event's own bytes that fit", bigText, size_t(8) << 20, kLoadTrackOk, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSong read;
        CSmfReader reader(c.file, read);
        MemoryBudget budget(Room{c.room, c.room});
        // Set before the first read, so that the budget applies to the whole track. Driving the
        // reader step by step makes room for this call.
        reader.SetMemoryBudget(&budget);
        // The header chunk comes first in the file, so it must be consumed before a track chunk
        // can be read.
        ASSERT_EQ(reader.ReadHeaderChunk(), kLoadHeaderOk);
        if (c.code < 0) {
            EXPECT_THROW(reader.ReadTrackChunk(), std::bad_alloc);
            // A throw leaves no code to compare, so the checks below do not apply.
            continue;
        }
        EXPECT_EQ(reader.ReadTrackChunk(), c.code);
        // A track that fails is not added, even partly; a successful call adds exactly one.
        ASSERT_EQ(read.m_arrTracks.size(), c.events ? 1u : 0u);
        if (c.events) {
            EXPECT_EQ(read.m_arrTracks[0]->m_arrEvents.size(), c.events);
        }
    }
}

}  // namespace
}  // namespace korvanel::test
