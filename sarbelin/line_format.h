#pragma once
// Number formatting for the listing's lines, byte for byte what the printf conversions
// "%d", "%6ld", "%02X" and "%04x" give, appended to a growing string. Hand-written
// because a listing of millions of lines spends most of its time here.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace korvanel::line_format {

// Signed decimal, right-aligned in at least width places ("%*ld").
inline void AppendDecimal(std::string& out, int64_t value, int width = 0)
{
    std::array<char, 24> digits;  // 20 digits and a sign at most
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const auto length = static_cast<int>(result.ptr - digits.data());
    if (length < width) out.append(static_cast<size_t>(width - length), ' ');
    out.append(digits.data(), static_cast<size_t>(length));
}

// Hexadecimal with at least minDigits digits, zero-filled ("%02X", "%04x").
inline void AppendHex(std::string& out, uint64_t value, int minDigits, bool upper)
{
    const char* const table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::array<char, 16> digits;  // a 64-bit value has 16 hexadecimal digits
    int length = 0;
    do {
        digits[static_cast<size_t>(length++)] = table[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = length; i < minDigits; ++i) out.push_back('0');
    while (length > 0) out.push_back(digits[static_cast<size_t>(--length)]);
}

// One byte as "%02X".
inline void AppendHexByte(std::string& out, uint8_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[value >> 4]);
    out.push_back(kDigits[value & 0xF]);
}

// The time column of an event line: "<%6ld>".
inline void AppendTime(std::string& out, int32_t delta)
{
    out.push_back('<');
    AppendDecimal(out, delta, 6);
    out.push_back('>');
}

}  // namespace korvanel::line_format
