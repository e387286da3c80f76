// SPDX-License-Identifier: GPL-3.0-or-later
#include "metronome/rhythm_text.h"

#include <climits>
#include <cstdint>

namespace korvanel {
namespace {
// The C locale's white space, as isspace() in the "C" locale.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

int CStringToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number: INT_MIN has no positive counterpart.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 - (text[i] - '0');
        if (value < INT_MIN) return negative ? INT_MIN : INT_MAX;  // the rest cannot bring it back
    }
    if (negative) return static_cast<int>(value);
    return value < -static_cast<int64_t>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
}

std::string IntToCString(int value)
{
    return std::to_string(value);
}

}  // namespace korvanel
