// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/keyboard_geometry.h"

#include <algorithm>
#include <array>

namespace {
// White keys below each pitch class within its octave, and the pitch class of each
// white key of an octave.
constexpr std::array<int, 12> kWhitesBelow = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr std::array<int, 7> kWhitePitch = {0, 2, 4, 5, 7, 9, 11};

int WhitesBelow(int note)
{
    return (note / 12) * 7 + kWhitesBelow[static_cast<size_t>(note % 12)];
}
}  // namespace

bool KeyboardGeometry::IsBlack(int note)
{
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

KeyboardGeometry::KeyboardGeometry(int lowest, int highest, int whiteWidth, int height, int originX, int originY)
    : m_nOriginX(originX), m_nOriginY(originY)
{
    lowest = std::clamp(lowest, 0, 127);
    highest = std::clamp(highest, 0, 127);
    if (highest < lowest) std::swap(lowest, highest);
    if (IsBlack(lowest)) --lowest;    // C# - 1 = C, never below 0
    if (IsBlack(highest)) ++highest;  // the highest black key (126) has 127 above it
    m_nLowest = lowest;
    m_nHighest = highest;
    m_nWhiteWidth = std::max(whiteWidth, 1);
    m_nHeight = std::max(height, 1);
    m_nBlackWidth = std::max(m_nWhiteWidth * 7 / 12, 1);
    m_nBlackHeight = std::max(m_nHeight * 62 / 100, 1);
}

KeyboardGeometry KeyboardGeometry::Fit(int lowest, int highest, int areaWidth, int areaHeight)
{
    const KeyboardGeometry range(lowest, highest, 1, 1);
    const int whites = range.WhiteKeyCount();
    const int width = std::max(areaWidth / whites, 1);
    const int originX = std::max((areaWidth - width * whites) / 2, 0);
    return KeyboardGeometry(range.Lowest(), range.Highest(), width, areaHeight, originX, 0);
}

int KeyboardGeometry::WhiteKeyCount() const
{
    return WhitesBelow(m_nHighest + 1) - WhitesBelow(m_nLowest);
}

KeyRect KeyboardGeometry::Bounds() const
{
    return {m_nOriginX, m_nOriginY, WhiteKeyCount() * m_nWhiteWidth, m_nHeight};
}

int KeyboardGeometry::WhiteIndex(int note) const
{
    return WhitesBelow(note) - WhitesBelow(m_nLowest);
}

int KeyboardGeometry::WhiteNoteAt(int index) const
{
    const int absolute = WhitesBelow(m_nLowest) + index;
    return (absolute / 7) * 12 + kWhitePitch[static_cast<size_t>(absolute % 7)];
}

KeyRect KeyboardGeometry::Rect(int note) const
{
    if (!Contains(note)) return {};
    if (!IsBlack(note)) return {m_nOriginX + WhiteIndex(note) * m_nWhiteWidth, m_nOriginY, m_nWhiteWidth, m_nHeight};
    // The line between the black key's two white neighbours is the left edge of note + 1.
    const int line = m_nOriginX + WhiteIndex(note + 1) * m_nWhiteWidth;
    return {line - m_nBlackWidth / 2, m_nOriginY, m_nBlackWidth, m_nBlackHeight};
}

std::optional<int> KeyboardGeometry::NoteAt(int x, int y) const
{
    if (!Bounds().Contains(x, y)) return std::nullopt;
    const int white = WhiteNoteAt((x - m_nOriginX) / m_nWhiteWidth);
    // A black key overlaps at most the white keys on either side of it.
    for (int black : {white - 1, white + 1})
        if (IsBlack(black) && Contains(black) && Rect(black).Contains(x, y)) return black;
    return white;
}

int KeyboardGeometry::VelocityAt(int note, int y) const
{
    const KeyRect r = Rect(note);
    if (r.IsEmpty() || r.height == 1) return kFrontVelocity;
    const int depth = std::clamp(y - r.y, 0, r.height - 1);
    return kBackVelocity + depth * (kFrontVelocity - kBackVelocity) / (r.height - 1);
}
