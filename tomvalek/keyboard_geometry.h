// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each key of the on-screen keyboard lies, in pixels, and which key a point hits.
// Plain C++ (no toolkit), so the layout and the hit test are tested without a display.
//
// White keys sit side by side, each [x, x + WhiteWidth()) wide and the full height; a
// black key is centred on the line between its two white neighbours, covers the upper
// BlackHeight() pixels and lies on top of them. Rectangles are half-open: a key owns
// its left and top edges, its right neighbour owns the line between them.
#include <optional>

struct KeyRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class KeyboardGeometry {
public:
    static constexpr int kMiddleC = 60;
    // Five octaves and the top C (61 keys), middle C in the middle octave.
    static constexpr int kDefaultLowest = 36;
    static constexpr int kDefaultHighest = 96;
    // Velocity at the top (back) and the bottom (front) edge of a key.
    static constexpr int kBackVelocity = 40;
    static constexpr int kFrontVelocity = 127;

    static bool IsBlack(int note);

    // The range is widened to white keys at both ends and kept within 0-127; sizes below
    // one pixel become one pixel.
    KeyboardGeometry(int lowest, int highest, int whiteWidth, int height, int originX = 0, int originY = 0);
    // The widest keys that fit the area, the keyboard centred in it horizontally.
    static KeyboardGeometry Fit(int lowest, int highest, int areaWidth, int areaHeight);

    int Lowest() const { return m_nLowest; }
    int Highest() const { return m_nHighest; }
    bool Contains(int note) const { return note >= m_nLowest && note <= m_nHighest; }
    int WhiteKeyCount() const;
    int WhiteWidth() const { return m_nWhiteWidth; }
    int BlackWidth() const { return m_nBlackWidth; }
    int BlackHeight() const { return m_nBlackHeight; }
    KeyRect Bounds() const;

    // The key's rectangle; empty for a note outside the range.
    KeyRect Rect(int note) const;
    // The key under the point (black keys first), or nothing outside the keyboard.
    std::optional<int> NoteAt(int x, int y) const;
    // Softer near the back of the key, harder towards the front.
    int VelocityAt(int note, int y) const;

private:
    int WhiteIndex(int note) const;  // white keys of the range to the left of note
    int WhiteNoteAt(int index) const;

    int m_nLowest;
    int m_nHighest;
    int m_nWhiteWidth;
    int m_nHeight;
    int m_nOriginX;
    int m_nOriginY;
    int m_nBlackWidth;
    int m_nBlackHeight;
};
