// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builders for byte-made Standard MIDI Files in tests, and a recorder for ShowError.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/report.h"
#include "document/song.h"

namespace korvanel::test {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes DWord(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// "MThd", length 6, then the six field bytes as given (high bytes included).
inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division)
{
    return Text("MThd") + DWord(6) + Bytes{uint8_t(format >> 8), uint8_t(format),        uint8_t(tracks >> 8),
                                           uint8_t(tracks),      uint8_t(division >> 8), uint8_t(division)};
}

// "MTrk", the length of body (or the length given), body.
inline Bytes Track(const Bytes& body)
{
    return Text("MTrk") + DWord(uint32_t(body.size())) + body;
}
inline Bytes TrackWithLength(uint32_t length, const Bytes& body)
{
    return Text("MTrk") + DWord(length) + body;
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

inline CMIDIEvent Event(int32_t delta, uint8_t status, uint8_t data1, std::initializer_list<uint8_t> data = {})
{
    CMIDIEvent e;
    e.m_lDelta = delta;
    e.m_bStatus = status;
    e.m_bData1 = data1;
    const Bytes bytes(data);
    e.m_arrData.assign(bytes.data(), bytes.size());
    return e;
}

inline std::string Describe(const CMIDIEvent& e)
{
    std::string s = "{" + std::to_string(e.m_lDelta) + " ";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X %02X", e.m_bStatus, e.m_bData1);
    s += hex;
    s += " [";
    for (uint8_t b : e.m_arrData) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        s += hex;
    }
    return s + " ]}";
}

// Installs itself as the error reporter for its lifetime and keeps every message.
class ErrorRecorder {
public:
    ErrorRecorder()
    {
        m_previous = SetErrorReporter([this](const std::string& text) { messages.push_back(text); });
    }
    ~ErrorRecorder() { SetErrorReporter(std::move(m_previous)); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    std::vector<std::string> messages;

private:
    ErrorReporter m_previous;
};

}  // namespace korvanel::test

namespace korvanel::test {
// bytes without its last n bytes.
inline Bytes Cut(Bytes bytes, size_t n)
{
    bytes.resize(bytes.size() - n);
    return bytes;
}
}  // namespace korvanel::test
