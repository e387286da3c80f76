// ReadSong and WriteSong: the whole-file steps of the reader and the writer.
#include "document/smf.h"

#include <algorithm>

#include "document/memory_hint.h"
#include "document/report.h"
#include "document/smf_reader.h"
#include "document/smf_writer.h"

namespace korvanel {

const char* LoadCodeMessage(int code)
{
    switch (code) {
    case kLoadBadHeaderMark: return "ファイルヘッダマーク(MThd)が不正です.";
    case kLoadBadHeaderLength: return "ファイルヘッダの長さが不正です.";
    case kLoadBadTrackMark: return "トラックヘッダマーク(MTrk)が不正です.";
    case kLoadUnexpectedEnd: return "予期しないところでファイルエンドに達しました.";
    default: return "";
    }
}

LoadOutcome ReadSong(std::span<const uint8_t> bytes, CSong& song)
{
    CSmfReader reader(bytes, song);
    LoadOutcome outcome;
    outcome.code = reader.ReadHeaderChunk();  // stores nothing unless it accepts
    if (outcome.code != kLoadHeaderOk) return outcome;
    outcome.headerAccepted = true;

    // Accepted: the old tracks go before the new ones are read (peak memory).
    song.m_arrTracks.clear();
    song.m_lRemain = 0;
    for (int i = 0; i < song.m_wTrackCount; ++i) {
        const int code = reader.ReadTrackChunk();
        song.m_lRemain = static_cast<int32_t>(std::clamp<int64_t>(reader.Remain(), INT32_MIN, INT32_MAX));
        if (code != kLoadTrackOk) {
            outcome.code = code;  // the tracks read completely so far stay
            break;
        }
    }
    return outcome;
}

LoadOutcome LoadSong(std::span<const uint8_t> bytes, CSong& song)
{
    const LoadOutcome outcome = ReadSong(bytes, song);
    if (outcome.code != kLoadHeaderOk) ShowError(LoadCodeMessage(outcome.code));
    return outcome;
}

std::vector<uint8_t> WriteSong(const CSong& song)
{
    // Room for the usual 3 to 5 bytes an event takes, so the buffer rarely has to move;
    // capacity that stays unused is never touched.
    size_t estimate = 14;
    for (const auto& track : song.m_arrTracks) estimate += 8 + 5 * track->m_arrEvents.size();
    std::vector<uint8_t> out;
    out.reserve(estimate);
    AdviseHugePages(out.data(), out.capacity());
    CSmfWriter writer(out);
    writer.WriteHeaderChunk(song);
    for (const auto& track : song.m_arrTracks) writer.WriteTrackChunk(*track);
    return out;
}

}  // namespace korvanel
