// SPDX-License-Identifier: GPL-3.0-or-later
// The metronome song, checked entry by entry.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metronome/rhythm_song.h"

using namespace korvanel;

namespace {

// Builds whole songs from chosen parameters and compares their entries with values worked out by
// hand or by formula. Most song tests start from March, change the fields under test and pass the
// result to Build, which fills a song with junk before handing it to the builder. Beat i takes
// entries 2i (note-on) and 2i+1 (its end), and two zero entries follow the last beat. The
// RhythmPattern tests cover the text conversions, one of which supplies beatsPerBar.
RhythmSong Build(RhythmParams params)
{
    RhythmSong song;
    song.fill({0xDEADBEEF, 0xDEADBEEF});  // every entry must be written
    BuildRhythmSong(params, song);
    return song;
}

// Pitches 56 and 50 are 0x38 and 0x32, so on channel 1 the accented note-on is 0x00703890 and the
// plain one 0x00603290. Tests that leave these fields alone rely on those two messages.
RhythmParams March(int tempo = 120)
{
    RhythmParams p;
    p.tempo = tempo;
    p.ch1 = p.ch2 = 1;
    p.pitch1 = 56;
    p.pitch2 = 50;
    p.beatsPerBar = BeatsPerBarFromEntry("1:マーチ");
    return p;
}

// Accented beats are those sent at velocity 0x70 (the note-on of entry 2i).
std::vector<int> AccentedBeats(const RhythmSong& song)
{
    std::vector<int> beats;
    // Only even entries are looked at, since the odd ones carry velocity 0. The shift binds
    // tighter than the mask, so this picks bits 16 to 23.
    for (int i = 0; i < kRhythmBeats; ++i)
        if ((song[2 * i].dwMsg >> 16 & 0xFF) == kAccentVelocity) beats.push_back(i);
    return beats;
}

}  // namespace

TEST(RhythmSong, WorkedExampleMarchAt120)
{
    RhythmSong song = Build(March());
    // At tempo 120 a beat lasts 60000 / 120 = 500 ms. Each message packs status, note and velocity
    // from the lowest byte up: 0x00703890 is status 0x90, note 0x38, velocity 0x70.
    const RhythmSongEntry head[] = {
        {0, 0x00703890}, {500, 0x00003890}, {500, 0x00603290}, {1000, 0x00003290}, {1000, 0x00703890},
    };
    for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(song[i], head[i]) << "entry " << i;
    // Beat 99 is the last. It is odd, so unaccented in a two-beat bar, and runs from 99 * 500 to
    // 100 * 500.
    EXPECT_EQ(song[198], (RhythmSongEntry{49500, 0x00603290}));
    EXPECT_EQ(song[199], (RhythmSongEntry{50000, 0x00003290}));
    EXPECT_EQ(song[200], (RhythmSongEntry{0, 0}));
    EXPECT_EQ(song[201], (RhythmSongEntry{0, 0}));

    // The bytes quilmo reads: little-endian time, then status, note, velocity, zero.
    const unsigned char entry1[8] = {0xF4, 0x01, 0x00, 0x00, 0x90, 0x38, 0x00, 0x00};
    // Comparing raw memory ties the test to a little-endian host and to an entry without padding.
    EXPECT_EQ(std::memcmp(&song[1], entry1, sizeof entry1), 0);
    // 202 entries of 8 bytes: 200 for the notes and 2 for the end.
    EXPECT_EQ(sizeof(RhythmSong), 1616u);
}

TEST(RhythmSong, EveryBeatIsANoteOnThenItsNoteOffAtTheNextBeat)
{
    for (int tempo : {1, 40, 70, 120, 179, 180, 1000}) {
        RhythmSong song = Build(March(tempo));
        for (int i = 0; i < kRhythmBeats; ++i) {
            const RhythmSongEntry& on = song[2 * i];
            const RhythmSongEntry& off = song[2 * i + 1];
            // Multiplying before dividing keeps the fraction lost below one millisecond for every
            // beat.
            EXPECT_EQ(on.dwTime, static_cast<uint32_t>(int64_t{i} * 60000 / tempo));
            EXPECT_EQ(off.dwTime, static_cast<uint32_t>(int64_t{i + 1} * 60000 / tempo));
            // The mask keeps status and note and clears the velocity; MIDI treats a note-on at
            // velocity 0 as a note-off.
            EXPECT_EQ(off.dwMsg, on.dwMsg & 0xFFFF) << "the same note at velocity 0";
            EXPECT_EQ(on.dwMsg >> 24, 0u);
            if (i > 0) {
                EXPECT_EQ(song[2 * i - 1].dwTime, on.dwTime) << "the end of a beat stands before the next";
            }
        }
    }
}

TEST(RhythmSong, TimesComeFromTheBeatNumberSoRemaindersNeverAddUp)
{
    RhythmSong at70 = Build(March(70));
    EXPECT_EQ(at70[0].dwTime, 0u);
    EXPECT_EQ(at70[2].dwTime, 857u);
    EXPECT_EQ(at70[4].dwTime, 1714u);  // 120000 / 70, not 2 * 857
    // The end of beat 99 is 6000000 / 70; adding up 857 a hundred times would give 85700.
    EXPECT_EQ(at70[199].dwTime, 85714u);

    RhythmSong at180 = Build(March(180));
    EXPECT_EQ(at180[2].dwTime, 333u);
    EXPECT_EQ(at180[4].dwTime, 666u);
    EXPECT_EQ(at180[199].dwTime, 33333u);  // 6000000 / 180, not 100 * 333
}

TEST(RhythmSong, AccentsFollowThePatternsBeatsPerBar)
{
    const struct {
        const char* entry;
        int beats;
    } cases[] = {{"1:マーチ", 2}, {"2:ワルツ", 3}, {"3:スイング", 4}, {"4:6/8", 2}, {"5:4/4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        RhythmParams p = March();
        p.beatsPerBar = BeatsPerBarFromEntry(c.entry);
        EXPECT_EQ(p.beatsPerBar, c.beats);
        std::vector<int> expected;
        // For three beats this gives 0, 3, 6 and so on up to 99.
        for (int i = 0; i < kRhythmBeats; i += c.beats) expected.push_back(i);
        RhythmSong song = Build(p);
        EXPECT_EQ(AccentedBeats(song), expected);
        for (int i = 0; i < kRhythmBeats; ++i) {
            bool accent = i % c.beats == 0;
            EXPECT_EQ(song[2 * i].dwMsg, accent ? 0x00703890u : 0x00603290u) << "beat " << i;
        }
    }
    // The waltz's hundredth beat (99) starts an unfinished bar.
    RhythmParams waltz = March();
    waltz.beatsPerBar = 3;
    EXPECT_EQ(AccentedBeats(Build(waltz)).back(), 99);

    // Patterns with the same beats per bar give identical songs.
    auto songOf = [](const char* entry) {
        RhythmParams p = March();
        p.beatsPerBar = BeatsPerBarFromEntry(entry);
        return Build(p);
    };
    // Compares whole songs, times and end entries included, so the pattern may influence nothing
    // but the accents.
    EXPECT_EQ(songOf("3:スイング"), songOf("5:4/4"));
    EXPECT_EQ(songOf("1:マーチ"), songOf("4:6/8"));
}

TEST(RhythmSong, ChannelsPickTheStatusByte)
{
    RhythmParams p = March();
    p.ch1 = 16;
    p.ch2 = 1;
    RhythmSong song = Build(p);
    // Channels count from 1 and the status byte from 0x90, so channel 16 gives 0x90 + 15 = 0x9F.
    EXPECT_EQ(song[0].dwMsg & 0xFF, 0x9Fu);
    EXPECT_EQ(song[1].dwMsg & 0xFF, 0x9Fu);
    EXPECT_EQ(song[2].dwMsg & 0xFF, 0x90u);
    p.ch1 = 10;
    p.ch2 = 2;
    song = Build(p);
    EXPECT_EQ(song[0].dwMsg & 0xFF, 0x99u);
    EXPECT_EQ(song[2].dwMsg & 0xFF, 0x91u);
}

TEST(RhythmSong, EndsWithExactlyTwoZeroEntriesAfterTheNotes)
{
    // Even a note 0 on channel 1 at a tempo fast enough for time 0 is no end marker.
    RhythmParams p = March(60000 * 2);
    // At tempo 120000 beat 1 starts at 60000 / 120000, cut to 0, so entries 0 to 2 all have time
    // 0. Entry 1 also has note 0 and velocity 0; only its status 0x90 keeps it from being all
    // zero.
    p.pitch1 = p.pitch2 = 0;
    for (RhythmSong song : {Build(March()), Build(p)}) {
        int zeros = 0;
        for (int i = 0; i < kRhythmSongEntries; ++i) {
            bool zero = song[i].dwTime == 0 && song[i].dwMsg == 0;
            zeros += zero;
            if (i < 2 * kRhythmBeats) {
                EXPECT_FALSE(zero) << "entry " << i;
            }
        }
        // The loop has ruled out zeros among the notes, so these two must be entries 200 and 201.
        EXPECT_EQ(zeros, 2);
    }
}

TEST(RhythmSong, ValuesTheArrowsCannotProduceAreMadeSafe)
{
    const struct {
        int tempo, ch, pitch;
        uint32_t status, note;
        uint32_t secondBeatTime;
    } cases[] = {
        {0, 0, 128, 0x90, 127, 60000},     // tempo 0 taken as 1
        {-40, -3, 300, 0x90, 127, 60000},  // negative tempo as 1
        {120, 17, -1, 0x9F, 0, 500},       // channel above 16, note below 0
        {120, 99999, 127, 0x9F, 127, 500}, {120, 16, 0, 0x9F, 0, 500},
    };
    for (const auto& c : cases) {
        RhythmParams p = March(c.tempo);
        p.ch1 = p.ch2 = c.ch;
        p.pitch1 = p.pitch2 = c.pitch;
        RhythmSong song = Build(p);
        for (int i = 0; i < 2 * kRhythmBeats; ++i) {
            EXPECT_EQ(song[i].dwMsg & 0xFF, c.status) << "tempo " << c.tempo << " ch " << c.ch;
            EXPECT_EQ(song[i].dwMsg >> 8 & 0xFF, c.note);
            // An out-of-range pitch or channel must not spill into the neighbouring bytes.
            EXPECT_EQ(song[i].dwMsg >> 24, 0u);
        }
        // Entry 2 starts beat 1, so its time is 60000 divided by the tempo actually used.
        EXPECT_EQ(song[2].dwTime, c.secondBeatTime);
    }
}

TEST(RhythmPattern, StoredTextSelectsAnEntry)
{
    const struct {
        const char* stored;
        int selection;
    } cases[] = {
        {"1", 0},  {"1:マーチ", 0}, {"4:6/8", 3}, {"5:4/4", 4},
        {"", 0},   {"a", 0},        {"0", 0},     {"7", 6},  // names no entry: the list opens without a selection
        {";", 10},                                           // the last value kept ('1' + 10)
        {"<", 0},  {"リ", 0},
    };
    // The first character decides: '4' - '1' = 3. Characters before '1' or after ';' give 0, as
    // does an empty text.
    for (const auto& c : cases) EXPECT_EQ(PatternSelectionFromText(c.stored), c.selection) << c.stored;
}

TEST(RhythmPattern, NamesEndWithAnEmptyTextAndMatchTheirNumbers)
{
    int count = 0;
    while (kRhythmPatternNames[count][0] != '\0') ++count;
    // Stops the test on a mismatch.
    ASSERT_EQ(count, kRhythmPatternCount);
    for (int i = 0; i < count; ++i) EXPECT_EQ(PatternSelectionFromText(kRhythmPatternNames[i]), i);
    // A Start with no pattern selected uses the first one.
    EXPECT_EQ(BeatsPerBarFromEntry(""), 2);
    EXPECT_EQ(BeatsPerBarFromEntry("9"), 2);
}
