// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Number formatting for the listing's lines, byte for byte what the printf conversions
// "%d", "%6ld", "%02X" and "%04x" give, written at a cursor into a buffer the caller
// has made large enough. Hand-written because a listing of millions of lines spends
// most of its time here.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvanel::line_format {

// The most bytes AppendDecimal writes for a 64-bit value: 19 digits and a sign.
constexpr size_t kMaxDecimal = 20;

inline void Put(char*& p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    p += text.size();
}

// Signed decimal, right-aligned in at least width places ("%*ld"; width at most 20).
inline void AppendDecimal(char*& p, int64_t value, int width = 0)
{
    char digits[kMaxDecimal];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int>(result.ptr - digits);
    for (int i = length; i < width; ++i) *p++ = ' ';
    std::memcpy(p, digits, static_cast<size_t>(length));
    p += length;
}

// Hexadecimal with at least minDigits digits (at most 16), zero-filled ("%02X", "%04x").
inline void AppendHex(char*& p, uint64_t value, int minDigits, bool upper)
{
    const char* const table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];  // a 64-bit value has 16 hexadecimal digits
    int length = 0;
    do {
        digits[length++] = table[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = length; i < minDigits; ++i) *p++ = '0';
    while (length > 0) *p++ = digits[--length];
}

// One byte as "%02X".
inline void AppendHexByte(char*& p, uint8_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    p[0] = kDigits[value >> 4];
    p[1] = kDigits[value & 0xF];
    p += 2;
}

// The time column of an event line: "<%6ld>" (at most 13 bytes).
inline void AppendTime(char*& p, int32_t delta)
{
    *p++ = '<';
    if (delta >= 0 && delta < 1000000) {  // the usual case: exactly six places
        char* digit = p + 6;
        uint32_t v = static_cast<uint32_t>(delta);
        do {
            *--digit = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (digit > p) *--digit = ' ';
        p += 6;
    } else {
        AppendDecimal(p, delta, 6);
    }
    *p++ = '>';
}

}  // namespace korvanel::line_format
