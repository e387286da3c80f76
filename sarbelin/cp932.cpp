// SPDX-License-Identifier: GPL-3.0-or-later
// CP932 <-> UTF-8. Encoding runs glibc iconv directly (paths and the listing's fixed
// texts: a few short strings). Decoding runs per line on the UI thread while the list
// draws, so it uses a table filled once from iconv: one entry per single byte and per
// double-byte pair, looked up without any call into iconv.
#include "sarbelin/cp932.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <iconv.h>

namespace korvanel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

Iconv OpenIconv(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no text converter from ") + from + " to " + to +
                                 " (are the glibc gconv modules installed?)");
    return Iconv(cd);
}

// Length of the UTF-8 sequence that starts with lead (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrailCount = 0xFC - 0x40 + 1;

// Index of a lead byte among the 60 lead bytes.
unsigned LeadIndex(unsigned char b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + (0x9F - 0x81 + 1); }
constexpr unsigned kLeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

// c as UTF-8 at p (room for 4 bytes); returns the end.
char* PutUtf8(char32_t c, char* p)
{
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

class DecodeTable {
public:
    DecodeTable() : m_pairs(size_t(kLeadCount) * kTrailCount, 0)
    {
        Iconv cd = OpenIconv("UTF-32LE", "CP932");
        for (unsigned b = 0; b < 256; ++b) {
            const char in[1] = {static_cast<char>(b)};
            char32_t c = (b < 0x20 || b == 0x7F) ? 0 : Convert(cd, in, 1);
            // Tab and line ends (texts often end in one) show as a blank, so a row
            // stays one line; other control bytes as the replacement character.
            if (b == '\t' || b == '\n' || b == '\r') c = U' ';
            m_single[b] = c != 0 ? c : kReplacement;
        }
        for (unsigned b = 0; b < 256; ++b) {
            const char32_t c = IsLeadByte(static_cast<unsigned char>(b)) ? kReplacement : m_single[b];
            Utf8Single& u = m_singleUtf8[b];
            u.length = uint32_t(PutUtf8(c, u.bytes) - u.bytes);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
            for (unsigned trail = kFirstTrail; trail < kFirstTrail + kTrailCount; ++trail) {
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                m_pairs[LeadIndex(static_cast<unsigned char>(lead)) * kTrailCount + (trail - kFirstTrail)] =
                    Convert(cd, in, 2);
            }
        }
    }

    // The character at bytes[i], and how many bytes it takes.
    char32_t Decode(std::string_view bytes, size_t i, size_t& used) const
    {
        const auto b = static_cast<unsigned char>(bytes[i]);
        used = 1;
        if (IsLeadByte(b) && i + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            if (trail >= kFirstTrail && trail < kFirstTrail + kTrailCount) {
                const char32_t c = m_pairs[LeadIndex(b) * kTrailCount + (trail - kFirstTrail)];
                if (c != 0) {
                    used = 2;
                    return c;
                }
            }
        }
        if (IsLeadByte(b)) return kReplacement;  // a lone or broken first byte
        return m_single[b];
    }

private:
    // One character through iconv; 0 when the bytes are no character of CP932.
    static char32_t Convert(const Iconv& cd, const char* bytes, size_t count)
    {
        iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes);
        size_t inLeft = count;
        unsigned char out[8] = {};
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        if (iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft) == size_t(-1)) return 0;
        if (inLeft != 0 || sizeof out - outLeft != 4) return 0;  // one byte of a pair, or two characters
        return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
    }

public:
    // A byte that starts no pair, as UTF-8: its bytes (padded to 4) and their count.
    struct Utf8Single {
        char bytes[4];
        uint32_t length;
    };
    const Utf8Single& Single(unsigned char b) const { return m_singleUtf8[b]; }

private:
    std::array<char32_t, 256> m_single{};
    std::array<Utf8Single, 256> m_singleUtf8{};
    std::vector<char32_t> m_pairs;  // lead-major; 0 where the pair is no character
};

const DecodeTable& Table()
{
    static const DecodeTable table;  // thread-safe initialisation on first use
    return table;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8)
{
    Iconv cd = OpenIconv("CP932", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    std::array<char, 256> chunk;
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        const size_t rc = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk.data(), chunk.size() - outLeft);
        if (rc != size_t(-1) || errno == E2BIG) continue;
        // EILSEQ (no such character in CP932, or invalid UTF-8) or EINVAL (cut at the end).
        out.push_back('?');
        const size_t skip = std::min(inLeft, Utf8SequenceLength(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
        iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

char* PutCp932AsUtf8(std::string_view cp932, char* p)
{
    const DecodeTable& table = Table();
    constexpr uint64_t kHigh = 0x8080808080808080u;
    const size_t size = cp932.size();
    for (size_t i = 0; i < size;) {
        // Eight plain ASCII bytes (0x20 to 0x7E) at a time, the bulk of every listing:
        // no high bit, each at least 0x20 (+0x60 sets it), none 0x7F (+0x01 sets it).
        if (i + 8 <= size) {
            uint64_t w;
            std::memcpy(&w, cp932.data() + i, 8);
            if ((w & kHigh) == 0 && ((w + 0x6060606060606060u) & kHigh) == kHigh &&
                ((w + 0x0101010101010101u) & kHigh) == 0) {
                std::memcpy(p, &w, 8);
                p += 8;
                i += 8;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(cp932[i]);
        if (!IsLeadByte(b)) {  // one byte, one character: four bytes copied, its length kept
            const auto& u = table.Single(b);
            std::memcpy(p, u.bytes, 4);
            p += u.length;
            ++i;
            continue;
        }
        size_t used = 1;
        p = PutUtf8(table.Decode(cp932, i, used), p);
        i += used;
    }
    return p;
}

void AppendCp932AsUtf8(std::string_view cp932, std::string& out)
{
    // Every CP932 character is in the Basic Multilingual Plane: at most 3 UTF-8 bytes
    // for each of its 1 or 2 bytes (U+FFFD included).
    const size_t start = out.size();
    out.resize(start + 3 * cp932.size() + 1);
    char* p = PutCp932AsUtf8(cp932, out.data() + start);
    out.resize(static_cast<size_t>(p - out.data()));
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    std::string out;
    out.reserve(cp932.size() + cp932.size() / 2);
    AppendCp932AsUtf8(cp932, out);
    return out;
}

std::wstring Cp932ToWide(std::string_view cp932)
{
    static_assert(sizeof(wchar_t) == 4, "wide strings are UTF-32 here");
    const DecodeTable& table = Table();
    std::wstring out;
    out.reserve(cp932.size());
    for (size_t i = 0; i < cp932.size();) {
        size_t used = 1;
        out.push_back(static_cast<wchar_t>(table.Decode(cp932, i, used)));
        i += used;
    }
    return out;
}

}  // namespace korvanel
