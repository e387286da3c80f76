// SPDX-License-Identifier: GPL-3.0-or-later
// CP932 <-> UTF-8 from glibc iconv's CP932 kept as tables in the source
// (cp932_table.inc, made by tools/gen-cp932-table and compared with iconv by the tests),
// so no conversion loads a gconv module: a small file's listing starts as fast as the
// file is read. Decoding runs per line on the UI thread while the list draws: one entry
// per single byte and per double-byte pair. Encoding (paths and the listing's fixed
// texts: a few short strings) looks each character up in the reverse of that table.
#include "text/cp932.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvanel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

#include "text/cp932_table.inc"

// Length of the UTF-8 sequence that starts with lead (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

bool IsLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrailCount = 0xFC - 0x40 + 1;

// Index of a lead byte among the 60 lead bytes.
unsigned LeadIndex(unsigned char b)
{
    return b <= 0x9F ? b - 0x81 : b - 0xE0 + (0x9F - 0x81 + 1);
}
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
    DecodeTable()
    {
        static_assert(std::size(kPairs) == size_t(kLeadCount) * kTrailCount);
        for (unsigned b = 0; b < 256; ++b) {
            char32_t c = (b < 0x20 || b == 0x7F) ? 0 : kSingle[b];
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
    }

    // The character at bytes[i], and how many bytes it takes.
    char32_t Decode(std::string_view bytes, size_t i, size_t& used) const
    {
        const auto b = static_cast<unsigned char>(bytes[i]);
        used = 1;
        if (IsLeadByte(b) && i + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            if (trail >= kFirstTrail && trail < kFirstTrail + kTrailCount) {
                const char32_t c = kPairs[LeadIndex(b) * kTrailCount + (trail - kFirstTrail)];
                if (c != 0) {
                    used = 2;
                    return c;
                }
            }
        }
        if (IsLeadByte(b)) return kReplacement;  // a lone or broken first byte
        return m_single[b];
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
};

const DecodeTable& Table()
{
    static const DecodeTable table;  // thread-safe initialisation on first use
    return table;
}

// Each character of the Basic Multilingual Plane as its CP932 code (one byte below
// 0x100), as iconv encodes it; 0 where the code page lacks it (NUL is the encoder's own).
// In blocks of 256 characters, only those the code page has a character in (some 100 of
// the 256): a whole table would be 128 KiB to clear at every start of a listing.
class EncodeTable {
public:
    EncodeTable()
    {
        // Room for every block at once, so none moves; the room of blocks never made is
        // never touched.
        m_blocks.reserve(256);
        // The first code in byte order that decodes to a character, then the characters
        // iconv encodes otherwise.
        for (unsigned b = 0; b < 256; ++b)
            if (kSingle[b] != 0 && Get(kSingle[b]) == 0) Set(kSingle[b], uint16_t(b));
        size_t i = 0;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
            for (unsigned trail = kFirstTrail; trail < kFirstTrail + kTrailCount; ++trail, ++i)
                if (kPairs[i] != 0 && Get(kPairs[i]) == 0) Set(kPairs[i], uint16_t(lead << 8 | trail));
        }
        for (const auto& [c, code] : kEncodeExceptions) Set(c, code);
    }
    uint16_t Code(char32_t c) const { return c < 0x10000 ? Get(c) : 0; }

private:
    using Block = std::array<uint16_t, 256>;

    uint16_t Get(char32_t c) const
    {
        const uint16_t block = m_block[c >> 8];
        return block == 0 ? 0 : m_blocks[block - 1][c & 0xFF];
    }
    void Set(char32_t c, uint16_t code)
    {
        uint16_t& block = m_block[c >> 8];
        if (block == 0) {
            m_blocks.emplace_back();  // zeros
            block = uint16_t(m_blocks.size());
        }
        m_blocks[block - 1][c & 0xFF] = code;
    }

    std::array<uint16_t, 256> m_block{};  // 0: no character there; else its block's index + 1
    std::vector<Block> m_blocks;
};

const EncodeTable& Encoder()
{
    static const EncodeTable table;  // thread-safe initialisation on first use
    return table;
}

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The character whose UTF-8 sequence starts at utf8[i], and its length; false for a
// sequence that is not valid UTF-8 (a stray or overlong form, a surrogate, one cut off).
bool NextUtf8(std::string_view utf8, size_t i, char32_t& c, size_t& length)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
    const unsigned char lead = b(0);
    length = Utf8SequenceLength(lead);
    if (lead < 0x80) {
        c = lead;
        return true;
    }
    if (length == 1 || utf8.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k)
        if (!IsContinuation(b(k))) return false;
    if (length == 2) {
        c = char32_t(lead & 0x1F) << 6 | (b(1) & 0x3F);
        return true;
    }
    if (length == 3) {
        if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F)) return false;
        c = char32_t(lead & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        return true;
    }
    if ((lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F)) return false;
    c = char32_t(lead & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 | char32_t(b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    return true;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8)
{
    const EncodeTable& table = Encoder();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        size_t length = 1;
        const bool valid = NextUtf8(utf8, i, c, length);
        const uint16_t code = valid ? table.Code(c) : 0;
        if (valid && (code != 0 || c == 0)) {
            if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        } else {
            // No such character in CP932, or invalid UTF-8: one "?" for the sequence.
            out.push_back('?');
        }
        i += std::min(utf8.size() - i, length);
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
