// SPDX-License-Identifier: GPL-3.0-or-later
// A large file's tracks are read side by side: the song, the load code and the
// remaining count are exactly those of the reader's steps taken one after another, on
// whole files and on files with each kind of defect in one of their tracks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/smf.h"
#include "tests/support/sequential_read.h"

using namespace korvanel;
using korvanel::test::ReadOneAfterAnother;

namespace {

void PutDWord(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Format 1, `tracks` tracks of notes under running status (about 750 KB each), the
// track chunks' starts noted. Unless aligned, each track's bytes are one short of whole
// events, so every track's last event runs past its announced end; aligned, every track
// ends with its end-of-track event exactly at its announced end.
std::vector<uint8_t> LargeFile(int tracks, std::vector<size_t>& starts, bool aligned = false)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, uint8_t(tracks), 0x01, 0xE0};
    for (int t = 0; t < tracks; ++t) {
        std::vector<uint8_t> body = {0x00, uint8_t(0x90 | t)};
        if (aligned) body.insert(body.end(), {0x40, 0x40});
        for (int i = 0; i < 250000; ++i)
            body.insert(body.end(), {uint8_t(i % 100), uint8_t(i % 128), uint8_t(i % 2 ? 0 : 90)});
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        starts.push_back(file.size());
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        PutDWord(file, uint32_t(body.size()));
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

TEST(ParallelRead, SameSongCodeAndRemainAsOneTrackAfterAnother)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const std::vector<size_t>&)> change;
    };
    auto setLength = [](std::vector<uint8_t>& f, size_t chunk, uint32_t length) {
        for (int k = 0; k < 4; ++k) f[chunk + 4 + k] = uint8_t(length >> (24 - 8 * k));
    };
    auto lengthOf = [](const std::vector<uint8_t>& f, size_t chunk) {
        return uint32_t(f[chunk + 4]) << 24 | uint32_t(f[chunk + 5]) << 16 | uint32_t(f[chunk + 6]) << 8 | f[chunk + 7];
    };
    const Case cases[] = {
        {"whole", [](auto&, auto&) {}},
        {"an event runs past a track's announced end",
         [&](auto& f, auto& s) { setLength(f, s[1], lengthOf(f, s[1]) - 2); }},
        {"a track announced longer than it is", [&](auto& f, auto& s) { setLength(f, s[2], lengthOf(f, s[2]) + 3); }},
        {"cut inside the third track", [](auto& f, auto& s) { f.resize(s[2] + 5000); }},
        {"a foreign chunk before the second track",
         [](auto& f, auto& s) {
             const std::vector<uint8_t> foreign = {'X', 'F', 'I', 'H', 0, 0, 0, 3, 1, 2, 3};
             f.insert(f.begin() + long(s[1]), foreign.begin(), foreign.end());
         }},
        {"the second track's last event takes in the third track whole",
         [&](auto& f, auto& s) {
             // A text event before its end-of-track whose count reaches the fourth
             // track's start: the second track ends there, and the read goes on with
             // the fourth track as the third.
             const size_t at = s[2] - 4;
             const uint32_t count = uint32_t(s[3] - s[2] + 4);
             const std::vector<uint8_t> text = {0x00,
                                                0xFF,
                                                0x01,
                                                uint8_t(0x80 | count >> 14),
                                                uint8_t(0x80 | (count >> 7 & 0x7F)),
                                                uint8_t(count & 0x7F)};
             f.insert(f.begin() + long(at), text.begin(), text.end());
             setLength(f, s[1], lengthOf(f, s[1]) + uint32_t(text.size()));
         }},
        {"a bad mark at the fourth track", [](auto& f, auto& s) { f[s[3]] = 0x01; }},
        {"a negative length", [&](auto& f, auto& s) { setLength(f, s[1], 0x80000000u); }},
        {"more tracks announced than held", [](auto& f, auto&) { f[11] = 7; }},
        {"fewer tracks announced than held", [](auto& f, auto&) { f[11] = 2; }},
    };
    // The plain read, and the one that gives the file's pages back as it passes them:
    // from the first track that does not end at its announced end, the bytes the
    // sequential read goes on with must still be there.
    const struct Reader {
        const char* what;
        std::function<LoadOutcome(std::vector<uint8_t>, CSong&)> read;
    } readers[] = {
        {"ReadSong", [](std::vector<uint8_t> bytes, CSong& song) { return ReadSong(bytes, song); }},
        {"ReadSongDroppingBytes",
         [](std::vector<uint8_t> bytes, CSong& song) { return ReadSongDroppingBytes(bytes, song); }},
        // Bytes go ahead of the tracks before; when they were needed, the bytes are read
        // again (here: copied again) and loaded into a new song, as korvanel-cli does.
        {"ReadSongDroppingBytesAhead",
         [](std::vector<uint8_t> bytes, CSong& song) {
             std::vector<uint8_t> again = bytes;
             if (const auto outcome = ReadSongDroppingBytesAhead(bytes, song)) return *outcome;
             song = CSong();
             return ReadSongDroppingBytes(again, song);
         }},
    };
    for (const bool aligned : {false, true}) {
        for (const Case& c : cases) {
            std::vector<size_t> starts;
            std::vector<uint8_t> file = LargeFile(5, starts, aligned);
            c.change(file, starts);
            ASSERT_GE(file.size(), size_t(1) << 20) << "large enough to be read side by side";
            CSong sequential;
            const LoadOutcome b = ReadOneAfterAnother(file, sequential);
            for (const Reader& reader : readers) {
                CSong side;
                const LoadOutcome a = reader.read(file, side);
                SCOPED_TRACE(std::string(c.what) + (aligned ? ", tracks ending at their ends, " : ", ") + reader.what);
                EXPECT_EQ(a.code, b.code);
                EXPECT_EQ(a.headerAccepted, b.headerAccepted);
                EXPECT_EQ(side.m_lRemain, sequential.m_lRemain);
                ASSERT_EQ(side.m_arrTracks.size(), sequential.m_arrTracks.size());
                for (size_t t = 0; t < side.m_arrTracks.size(); ++t) {
                    EXPECT_EQ(side.m_arrTracks[t]->m_lLength, sequential.m_arrTracks[t]->m_lLength) << "track " << t;
                    EXPECT_TRUE(side.m_arrTracks[t]->m_arrEvents == sequential.m_arrTracks[t]->m_arrEvents)
                        << "track " << t;
                }
            }
        }
    }
}

}  // namespace
