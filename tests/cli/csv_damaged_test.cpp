// SPDX-License-Identifier: GPL-3.0-or-later
// csv beside midicsv on damaged files: a table made from every reference file by fixed
// mutations (cuts, chunk lengths off by a few bytes, lengths past the file's end, an
// emptied track, a foreign chunk), and small files made to cross a track's end inside
// an event. Where midicsv reads a file with status 0, the records are its own byte for
// byte and the status is 0, or 1 where the file's data truly ends.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/smf.h"
#include "summary/smf_csv.h"
#include "tests/document/smf_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace korvanel::test {
namespace {

struct Damaged {
    std::string name;
    Bytes bytes;
    bool cut;  // the file ends inside a track: status 1
};

struct Chunk {
    size_t at;  // offset of its mark
    uint32_t length;
    bool track;
};

std::vector<Chunk> ChunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t length =
            uint32_t(file[at + 4]) << 24 | uint32_t(file[at + 5]) << 16 | uint32_t(file[at + 6]) << 8 | file[at + 7];
        if (file.size() - at - 8 < length) break;  // cut short: not a chunk to mutate
        chunks.push_back({at, length, std::equal(file.begin() + long(at), file.begin() + long(at) + 4, "MTrk")});
        at += 8 + size_t(length);
    }
    return chunks;
}

void SetLength(Bytes& file, size_t at, uint32_t length)
{
    const Bytes word = DWord(length);
    std::copy(word.begin(), word.end(), file.begin() + long(at) + 4);
}

// The fixed mutations of one well-formed file.
std::vector<Damaged> Mutations(const std::string& name, const Bytes& file)
{
    std::vector<Damaged> out;
    const std::vector<Chunk> chunks = ChunksOf(file);
    std::vector<Chunk> tracks;
    for (const Chunk& c : chunks)
        if (c.track) tracks.push_back(c);
    if (tracks.empty()) return out;
    const size_t tracksEnd = tracks.back().at + 8 + tracks.back().length;
    for (const size_t keep : {file.size() / 3, file.size() / 2, file.size() * 7 / 8, file.size() - 3, file.size() - 1})
        if (keep > tracks.front().at + 8)
            out.push_back({name + " cut to " + std::to_string(keep), Bytes(file.begin(), file.begin() + long(keep)),
                           keep < tracksEnd});
    for (const Chunk* chunk : {&tracks.front(), &tracks.back()}) {
        const bool last = chunk == &tracks.back();
        const std::string which = last ? " last track" : " first track";
        for (const int off : {-5, -4, -3, -2, -1, 1, 2, 3}) {
            if (int64_t(chunk->length) + off < 0) continue;
            Bytes damaged = file;
            SetLength(damaged, chunk->at, uint32_t(int64_t(chunk->length) + off));
            out.push_back({name + which + " length " + std::to_string(off), damaged,
                           last && off > 0 && chunk->at + 8 + chunk->length + size_t(off) > file.size()});
        }
    }
    Bytes past = file;
    SetLength(past, tracks.back().at, tracks.back().length + 100000);
    out.push_back({name + " last track past the file's end", past, true});
    SetLength(past, tracks.back().at, 0xFFFFFFFF);
    out.push_back({name + " last track of 4 GiB", past, true});
    // The first track emptied: a chunk of length 0 with no bytes.
    Bytes emptied(file.begin(), file.begin() + long(tracks.front().at) + 8);
    SetLength(emptied, tracks.front().at, 0);
    emptied.insert(emptied.end(), file.begin() + long(tracks.front().at + 8 + tracks.front().length), file.end());
    out.push_back({name + " first track emptied", emptied, false});
    return out;
}

// Files made for the track's end: each event crosses it in its own way, in the last
// track (the bytes past its end are the file's end) and in a first one (the next
// track's mark follows).
std::vector<Damaged> MadeFiles()
{
    const Bytes next = Track({0x00, 0x91, 0x3E, 0x40, 0x60, 0x81, 0x3E, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    const struct {
        const char* name;
        Bytes body;
        int declaredLess;  // the declared length is this much short of the body
    } bodies[] = {
        {"no end of track", {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00}, 0},
        {"running status across the end", {0x00, 0x90, 0x3C, 0x40, 0x00, 0x3C, 0x00, 0x00, 0x3E, 0x40}, 1},
        {"note data past the end", {0x00, 0x90, 0x3C, 0x40}, 2},
        {"one program left over", {0x00, 0x90, 0x3C, 0x40}, 0},
        {"programs", {0x00, 0xC0, 0x05, 0x00, 0x06, 0x00, 0xC1, 0x07}, 0},
        {"end of track one byte past the end", Bytes{0x00, 0x90, 0x3C, 0x40} + kEndOfTrack, 1},
        {"end of track's type past the end", Bytes{0x00, 0x90, 0x3C, 0x40} + kEndOfTrack, 2},
        {"end of track with a length", {0x00, 0xFF, 0x2F, 0x03, 0x01, 0x02, 0x03, 0x00, 0xC0, 0x05}, 0},
        {"text past the end", {0x00, 0xFF, 0x01, 0x05, 'a', 'b'}, 0},
        {"tempo past the end", {0x00, 0xFF, 0x51, 0x03, 0x07}, 0},
        {"long delta past the end", {0x00, 0xC0, 0x05, 0x81}, 0},
        {"sysex past the end", {0x00, 0xF0, 0x03, 0x01}, 0},
        {"empty", {}, 0},
    };
    std::vector<Damaged> out;
    for (const auto& b : bodies) {
        const uint32_t length = uint32_t(b.body.size()) - uint32_t(b.declaredLess);
        out.push_back(
            {std::string(b.name) + " (last track)", Header(1, 1, 96) + TrackWithLength(length, b.body), false});
        const Bytes first(b.body.begin(), b.body.begin() + long(length));
        out.push_back({std::string(b.name) + " (first track)", Header(1, 2, 96) + Track(first) + next, false});
    }
    return out;
}

bool HaveMidicsv()
{
    return std::system("command -v midicsv >/dev/null 2>&1") == 0;
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    if (DIR* d = ::opendir(KORVANEL_CORPUS_DIR)) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") files.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// midicsv holds a track in a zeroed heap block of the declared length, which glibc's
// allocator rounds up: bytes read past the block's end are zeros only as far as that.
uint64_t ZeroedBeyond(uint64_t declared)
{
    constexpr uint64_t kMmapFrom = 128 * 1024, kPage = 4096;
    const uint64_t usable = declared + 8 >= kMmapFrom ? (declared + 16 + kPage - 1) / kPage * kPage - 16
                                                      : std::max<uint64_t>(24, (declared + 8 + 15) / 16 * 16 - 8);
    return usable - declared;
}

struct Tally {
    int compared = 0;
    int refused = 0;   // midicsv gives a status other than 0
    int heapRead = 0;  // midicsv reads past its zeroed block
};

void ExpectSameAsMidicsv(const Damaged& d, const std::string& folder, Tally& tally)
{
    SCOPED_TRACE(d.name);
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(folder + "/damaged.mid", d.bytes, error)) << error;
    std::string ours;
    const CsvOutcome outcome = WriteSmfCsv(d.bytes, [&](std::string_view text) {
        ours.append(text);
        return true;
    });
    for (const CsvOutcome::Overrun& o : outcome.overruns) {
        if (o.past > ZeroedBeyond(o.declared)) {
            ++tally.heapRead;
            return;
        }
    }
    // Bounded all the same: a midicsv that reads through its heap can write on without end.
    const CommandResult peer = RunCommand("ulimit -f 65536; timeout 20 midicsv '" + folder + "/damaged.mid'", folder);
    if (peer.status != 0 || !peer.err.empty()) {
        ++tally.refused;
        return;
    }
    ++tally.compared;
    EXPECT_TRUE(ours == peer.out) << "the first difference is at byte "
                                  << std::mismatch(ours.begin(), ours.end(), peer.out.begin(), peer.out.end()).first -
                                         ours.begin()
                                  << "\nmidicsv:\n"
                                  << peer.out.substr(0, 2000) << "\nours:\n"
                                  << ours.substr(0, 2000);
    EXPECT_EQ(outcome.code, d.cut ? kLoadUnexpectedEnd : kLoadHeaderOk);
}

TEST(CsvDamaged, MadeFilesReadAsMidicsvReadsThem)
{
    if (!HaveMidicsv()) GTEST_SKIP() << "midicsv is not installed (tools/bootstrap installs it)";
    const ScratchDir dir;
    Tally tally;
    for (const Damaged& d : MadeFiles()) ExpectSameAsMidicsv(d, dir.Path(), tally);
    // The sysex reads on through zeros into midicsv's heap; every other one is compared.
    EXPECT_EQ(tally.compared + tally.heapRead, int(MadeFiles().size())) << "midicsv refused a made file";
    EXPECT_LE(tally.heapRead, 2);
}

TEST(CsvDamaged, MutatedReferenceFilesReadAsMidicsvReadsThem)
{
    if (!HaveMidicsv()) GTEST_SKIP() << "midicsv is not installed (tools/bootstrap installs it)";
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no reference files at " KORVANEL_CORPUS_DIR;
    const ScratchDir dir;
    Tally tally;
    for (const std::string& name : files) {
        Bytes file;
        std::string error;
        ASSERT_TRUE(ReadSongFileBytes(KORVANEL_CORPUS_DIR "/" + name, file, error)) << error;
        for (const Damaged& d : Mutations(name, file)) ExpectSameAsMidicsv(d, dir.Path(), tally);
    }
    std::printf("compared %d, refused by midicsv %d, read past its block by midicsv %d\n", tally.compared,
                tally.refused, tally.heapRead);
    EXPECT_GT(tally.compared, 500);
}

// midicsv refuses a foreign chunk; csv skips it, and the records are those of the file
// without it.
TEST(CsvDamaged, AForeignChunkIsSkipped)
{
    if (!HaveMidicsv()) GTEST_SKIP() << "midicsv is not installed (tools/bootstrap installs it)";
    const Bytes track = Track(Bytes{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00} + kEndOfTrack);
    const Bytes plain = Header(1, 2, 96) + track + track;
    const Bytes foreign =
        Header(1, 2, 96) + Text("XFIH") + DWord(3) + Text("abc") + track + Text("Junk") + DWord(0) + track;
    const ScratchDir dir;
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(dir / "plain.mid", plain, error)) << error;
    ASSERT_TRUE(WriteFileAtomic(dir / "foreign.mid", foreign, error)) << error;
    const CommandResult peer = RunCommand("midicsv '" + (dir / "plain.mid") + "'", dir.Path());
    ASSERT_EQ(peer.status, 0);
    EXPECT_NE(RunCommand("midicsv '" + (dir / "foreign.mid") + "'", dir.Path()).status, 0)
        << "midicsv now reads foreign chunks";
    const CommandResult ours = RunCommand("'" KORVANEL_CLI "' csv '" + (dir / "foreign.mid") + "'", dir.Path());
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, peer.out);
}

}  // namespace
}  // namespace korvanel::test
