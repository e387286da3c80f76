// SPDX-License-Identifier: GPL-3.0-or-later
// Every file of the shared reference set meets the outcome the reader's rules give it.
// Skipped when the set is not there. Outcomes were worked out from the files' bytes:
//  - code 2: not a Standard MIDI File at all (empty, plain text, a raw .syx dump);
//  - code 5 with no track held: the last event lacks its final byte (missing-byte), or an
//    illegal status F1-FE is read as kind byte and count, which swallows the following
//    bytes until a count runs past the end of the file;
//  - whole, rewritten differently: running status (every event gets its status byte
//    back), padded quantities (written in their shortest form), a foreign chunk (dropped),
//    a byte after the last track (never read);
//  - every other file is canonical and is written back byte for byte.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <set>
#include <string>

#include "document/file_io.h"
#include "document/smf.h"

namespace korvanel {
namespace {

enum class Expect { Canonical, Rewritten, Fails };

struct Outcome {
    Expect expect;
    int code = kLoadHeaderOk;  // for Fails
    size_t tracks = 0;         // tracks held (for Fails) or loaded
};

const std::map<std::string, Outcome>& Outcomes()
{
    static const std::map<std::string, Outcome> table = [] {
        std::map<std::string, Outcome> t;
        auto canonical = [&](const char* name, size_t tracks) { t[name] = {Expect::Canonical, 0, tracks}; };
        auto rewritten = [&](const char* name, size_t tracks) { t[name] = {Expect::Rewritten, 0, tracks}; };
        auto fails = [&](const char* name, int code) { t[name] = {Expect::Fails, code, 0}; };

        for (const char* name : {"test-empty-file.mid", "test-not-a-midi-file.mid", "test-syx-7e-06-01-id-request.syx"})
            fails(name, kLoadBadHeaderMark);
        fails("test-corrupt-file-missing-byte.mid", kLoadUnexpectedEnd);
        for (const char* name :
             {"all", "f1-xx", "f2-xx-xx", "f3-xx", "f4", "f5", "f6", "f8", "f9", "fa", "fb", "fc", "fd", "fe"})
            fails((std::string("test-illegal-message-") + name + ".mid").c_str(), kLoadUnexpectedEnd);

        // Running status.
        for (const char* name :
             {"test-all-gm-sounds.mid", "test-all-gm2-sounds.mid", "test-all-gs-sounds.mid",
              "test-all-microsoft-gs-wavetable-synth-sounds.mid", "test-all-xg-sounds.mid",
              "test-control-00-20-bank-select.mid", "test-control-41-portamento.mid",
              "test-control-54-portamento-control.mid", "test-gm2-doggy-78-00-38-4c.mid", "test-gm2-doggy-79-01-7b.mid",
              "test-gs-doggy-01-00-7b.mid", "test-rpn-00-00-pitch-bend-range.mid", "test-rpn-00-01-fine-tuning.mid",
              "test-rpn-00-02-coarse-tuning.mid", "test-rpn-00-05-modulation-depth-range.mid",
              "test-running-status-metaevent.mid", "test-running-status-sysex.mid", "test-xg-doggy-40-00-30.mid",
              "test-xg-doggy-7e-00-00-54.mid"})
            rewritten(name, 1);
        rewritten("test-karaoke-kar.mid", 3);
        // Padded quantities, a foreign chunk, a trailing byte.
        for (const char* name : {"test-vlq-2-byte.mid", "test-vlq-3-byte.mid", "test-vlq-4-byte.mid",
                                 "test-non-midi-track.mid", "test-corrupt-file-extra-byte.mid"})
            rewritten(name, 1);

        for (const char* name : {"test-2-tracks-type-0.mid", "test-2-tracks-type-1.mid", "test-2-tracks-type-2.mid",
                                 "test-multichannel-chords-2.mid"})
            canonical(name, 2);
        for (const char* name : {"test-multichannel-chords-1.mid", "test-multichannel-chords-3.mid"})
            canonical(name, 3);
        for (const char* name : {"test-all-gm-percussion.mid",
                                 "test-c-major-scale.mid",
                                 "test-control-40-damper.mid",
                                 "test-control-7c-omni-mode-off.mid",
                                 "test-control-7d-omni-mode-on.mid",
                                 "test-control-7e-mono-mode-on.mid",
                                 "test-control-7f-poly-mode-on.mid",
                                 "test-empty.mid",
                                 "test-multichannel-chords-0.mid",
                                 "test-note-on-velocity.mid",
                                 "test-silence-all-notes-off.mid",
                                 "test-silence-end-of-track.mid",
                                 "test-silence-text-metaevent.mid",
                                 "test-smpte-offset.mid",
                                 "test-sysex-7e-06-01-id-request.mid",
                                 "test-sysex-7e-09-01-gm1-enable.mid",
                                 "test-sysex-7e-09-02-gm-disable.mid",
                                 "test-sysex-7e-09-03-gm2-enable.mid",
                                 "test-sysex-7f-04-03-master-fine-tuning.mid",
                                 "test-sysex-7f-04-04-master-coarse-tuning.mid",
                                 "test-sysex-7x-08-0x-scale-tuning.mid",
                                 "test-sysex-gs-40-1x-15-drum-part-change.mid",
                                 "test-sysex-gs-40-1x-4x-scale-tuning.mid",
                                 "test-track-length.mid"})
            canonical(name, 1);
        return t;
    }();
    return table;
}

std::set<std::string> CorpusFiles()
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(KORVANEL_CORPUS_DIR)) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') names.insert(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

TEST(Corpus, EveryFileHasItsOutcome)
{
    const std::set<std::string> files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no reference files at " KORVANEL_CORPUS_DIR;
    for (const auto& [name, outcome] : Outcomes()) EXPECT_TRUE(files.count(name)) << "missing: " << name;

    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const auto it = Outcomes().find(name);
        ASSERT_NE(it, Outcomes().end()) << "a file with no stated outcome";
        const Outcome& want = it->second;

        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ReadFileBytes(std::string(KORVANEL_CORPUS_DIR) + "/" + name, bytes, error)) << error;
        CSong song;
        const LoadOutcome got = ReadSong(bytes, song);
        if (want.expect == Expect::Fails) {
            EXPECT_EQ(got.code, want.code);
            EXPECT_EQ(got.headerAccepted, want.code != kLoadBadHeaderMark);
            EXPECT_EQ(song.m_arrTracks.size(), want.tracks);
            continue;
        }
        ASSERT_EQ(got.code, kLoadHeaderOk);
        EXPECT_EQ(song.m_arrTracks.size(), want.tracks);
        EXPECT_EQ(song.m_wTrackCount, want.tracks);

        const std::vector<uint8_t> written = WriteSong(song);
        if (want.expect == Expect::Canonical) {
            EXPECT_EQ(written, bytes) << "a canonical file is written back byte for byte";
        } else {
            EXPECT_NE(written, bytes);
        }
        CSong again;
        ASSERT_EQ(ReadSong(written, again).code, kLoadHeaderOk);
        ASSERT_EQ(again.m_arrTracks.size(), song.m_arrTracks.size());
        for (size_t i = 0; i < song.m_arrTracks.size(); ++i)
            EXPECT_EQ(again.m_arrTracks[i]->m_arrEvents, song.m_arrTracks[i]->m_arrEvents) << "track " << i;
        EXPECT_EQ(WriteSong(again), written);
    }
}

TEST(Corpus, RunningStatusAcrossMetaAndSysexGivesTheScale)
{
    // Both files interrupt a running status with a meta or sysex event in the middle of a
    // C major scale; every note of the scale must come out as a note-on.
    for (const char* name : {"test-running-status-metaevent.mid", "test-running-status-sysex.mid"}) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadFileBytes(std::string(KORVANEL_CORPUS_DIR) + "/" + name, bytes, error)) GTEST_SKIP() << error;
        CSong song;
        ASSERT_EQ(ReadSong(bytes, song).code, kLoadHeaderOk);
        std::vector<int> keys;
        for (const CMIDIEvent& e : song.m_arrTracks.at(0)->m_arrEvents)
            if (e.m_bStatus == 0x90 && e.m_arrData.size() == 1 && e.m_arrData[0] != 0) keys.push_back(e.m_bData1);
        EXPECT_EQ(keys, (std::vector<int>{60, 62, 64, 65, 67, 69, 71, 72})) << name;
    }
}

}  // namespace
}  // namespace korvanel
