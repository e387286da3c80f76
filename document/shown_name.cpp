// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/shown_name.h"

#include <cstdint>

namespace korvanel {
namespace {

// Turns a name into text fit for display in one pass from front to back. ShownName copies
// printable ASCII itself, doubling backslashes so that escapes stay unambiguous, and asks
// PrintableSequence about bytes from 0x80 up. What that turns down is escaped one byte at a time,
// so a broken sequence costs only its lead byte and the scan resumes at the next one.
void AppendOctal(std::string& out, uint8_t byte)
{
    out.push_back('\\');
    out.push_back(char('0' + (byte >> 6)));
    out.push_back(char('0' + ((byte >> 3) & 7)));
    out.push_back(char('0' + (byte & 7)));
}

// The length of the valid UTF-8 sequence of a printable character at text[i], or 0.
// Overlong forms, surrogates, code points above U+10FFFF and the C1 controls give 0.
size_t PrintableSequence(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so leaving them out here spares two-byte
    // sequences the overlong check below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // i is below the size, so the subtraction cannot wrap; a sequence cut off by the end of the
    // name is refused before its bytes are read.
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // These are well-formed UTF-8 but act as controls. For C2 9B the lead is escaped first, then
    // 9B, which cannot start a sequence, is escaped in turn.
    const bool c1 = code >= 0x80 && code <= 0x9F;
    if (overlong || surrogate || c1 || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string ShownName(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\') out.push_back('\\');
            out.push_back(char(c));
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const size_t length = PrintableSequence(text, i)) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        switch (c) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\v': out += "\\v"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: AppendOctal(out, c); break;
        }
        ++i;
    }
    return out;
}

}  // namespace korvanel
