// SPDX-License-Identifier: GPL-3.0-or-later
#include "tomvalek/key_map.h"

#include <algorithm>
#include <cstring>

namespace {
// Each row's keys from C up, a semitone apart.
constexpr const char kLowerRow[] = "ZSXDCVGBHNJM";
constexpr const char kUpperRow[] = "Q2W3ER5T6Y7UI9O0P";
}  // namespace

std::optional<int> ComputerKeys::Offset(int key)
{
    // strchr also matches a row's closing NUL, so key 0 would pass for a lower-row key at offset
    // 12; a key past 127 could match after its conversion to char.
    if (key <= 0 || key > 127) return std::nullopt;
    if (const char* at = std::strchr(kLowerRow, key)) return int(at - kLowerRow);
    // Q is 12, the C above Z's; P, at index 16, gives 28.
    if (const char* at = std::strchr(kUpperRow, key)) return 12 + int(at - kUpperRow);
    return std::nullopt;
}

std::optional<int> ComputerKeys::Press(int key)
{
    const std::optional<int> offset = Offset(key);
    if (!offset || m_held.count(key)) return std::nullopt;
    const int note = m_nBase + *offset;
    if (note > 127) return std::nullopt;
    m_held[key] = note;
    return note;
}

std::optional<int> ComputerKeys::Release(int key)
{
    const auto it = m_held.find(key);
    if (it == m_held.end()) return std::nullopt;
    const int note = it->second;
    m_held.erase(it);
    return note;
}

std::vector<int> ComputerKeys::ReleaseAll()
{
    std::vector<int> notes;
    for (const auto& [key, note] : m_held) notes.push_back(note);
    m_held.clear();
    // The map runs in key-code order, not by pitch: X (88) comes before Z (90), which at base 48
    // gives 50, 48 before the sort.
    std::sort(notes.begin(), notes.end());
    return notes;
}

bool ComputerKeys::OctaveDown()
{
    if (m_nBase - 12 < kLowestBase) return false;
    m_nBase -= 12;
    return true;
}

bool ComputerKeys::OctaveUp()
{
    if (m_nBase + 12 > kHighestBase) return false;
    m_nBase += 12;
    return true;
}

void ComputerKeys::SetBase(int base)
{
    // Rounds down to a C before clamping: 50 becomes 48, 127 becomes 120 and then 96.
    m_nBase = std::clamp(base - base % 12, kLowestBase, kHighestBase);
}
