// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the song painter on the recording device (the .ops text of
// korvanel-cli render), at zoom factors the view reaches (1 to 20) and any text
// metrics, whole and clipped to a random area:
//  - a clipped paint sends a subsequence of the whole paint's primitives, and leaves
//    the same working values (extents come from every event, whatever is visible);
//  - every primitive is one line of the .ops text;
//  - the drawing extent is never negative.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "view/ops_paint_dc.h"
#include "view/song_painter.h"

namespace {

constexpr const char* kTarget = "painter_fuzz";

void Require(bool condition, const char* what)
{
    korvanel::fuzz::Require(condition, kTarget, what);
}

bool SameState(const korvanel::SongPaintState& a, const korvanel::SongPaintState& b)
{
    return a.nLine == b.nLine && a.nLineHeight == b.nLineHeight && a.lTime == b.lTime && a.nMaxX == b.nMaxX &&
           a.nMaxY == b.nMaxY && a.firstLineWidth == b.firstLineWidth;
}

bool IsSubsequence(const std::vector<korvanel::PaintOp>& part, const std::vector<korvanel::PaintOp>& whole)
{
    size_t j = 0;
    for (const korvanel::PaintOp& op : part) {
        while (j < whole.size() && !(whole[j] == op)) ++j;
        if (j == whole.size()) return false;
        ++j;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvanel::fuzz::Input in(data, size);
    korvanel::SongPaintInput paint;
    paint.zoomX = unsigned(in.Range(1, 20));
    paint.zoomY = unsigned(in.Range(1, 20));
    const int cellWidth = in.Range(1, 32);
    const int cellHeight = in.Range(1, 64);
    korvanel::PaintRect clip;
    clip.left = in.Range(-100, 6000);
    clip.top = in.Range(-100, 2000);
    clip.right = clip.left + in.Range(0, 6000);
    clip.bottom = clip.top + in.Range(0, 2000);
    // The working values a paint starts from: a fresh view, or what earlier paints left.
    korvanel::SongPaintState start;
    if (in.Byte() % 2) {
        start.nMaxX = in.Range(0, 60000);
        start.nMaxY = in.Range(0, 60000);
    }
    paint.fileSize = long(int32_t(in.U32()));
    paint.path = in.String();
    CSong song;
    korvanel::fuzz::MakeSong(in, song);
    paint.song = &song;

    korvanel::RecordingPaintDC whole(cellWidth, cellHeight);
    korvanel::SongPaintState wholeState = start;
    const bool painted = korvanel::PaintSong(whole, paint, wholeState);
    Require(painted == !paint.path.empty(), "a paint with a path draws, one without does not");
    if (!painted) {
        Require(whole.Ops().empty() && SameState(wholeState, start), "an unnamed song changed something");
        return 0;
    }
    for (const korvanel::PaintOp& op : whole.Ops())
        Require(op.ToString().find_first_of("\r\n") == std::string::npos, "a primitive is more than one .ops line");
    const CSize extent = korvanel::ExtentFromMaxima(wholeState.nMaxX, wholeState.nMaxY);
    Require(extent.cx >= 0 && extent.cy >= 0, "negative drawing extent");

    paint.clip = clip;
    korvanel::RecordingPaintDC clipped(cellWidth, cellHeight);
    korvanel::SongPaintState clippedState = start;
    korvanel::PaintSong(clipped, paint, clippedState);
    Require(SameState(clippedState, wholeState), "a clipped paint left other working values");
    Require(IsSubsequence(clipped.Ops(), whole.Ops()), "a clipped paint drew what the whole paint did not");
    return 0;
}
